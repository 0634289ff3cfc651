// velorin-frames: the saver's frames on a headless desktop, as PNG files or as a benchmark.
#include "tools/apng_writer.h"
#include "tools/frame_bench.h"
#include "tools/frame_options.h"
#include "tools/frame_runner.h"
#include "tools/png_writer.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Also the delay stored in the animated PNG, so it plays at the pace of the virtual clock.
constexpr std::uint64_t FrameIntervalMs = 20; // virtual time between frames: 50 frames a second

// One line naming this tool, once: the program library's own messages already name velorin.
void Report(std::string_view message) {
    // "velorin: no file" comes out as "velorin-frames: no file". The length is passed to printf
    // because a string_view need not end in a zero byte.
    constexpr std::string_view own = "velorin: ";
    if (message.starts_with(own)) message.remove_prefix(own.size());
    std::fprintf(stderr, "velorin-frames: %.*s\n", static_cast<int>(message.size()),
                 message.data());
}

// Exit status 2 marks a failure found and reported here, such as a bad option or a file that
// cannot be written; exceptions caught in main give 1.
int Fail(const std::string& message) {
    Report(message);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        tools::ParseFrameOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) return Fail(error);
    // Help is looked at before the version, so it wins when both are given.
    if (options->help) {
        std::fputs(tools::FrameUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::fputs("velorin-frames " VELORIN_VERSION "\n", stdout);
        return 0;
    }

    std::string settingsText = tools::SettingsText(*options);
    if (options->iniFile) {
        std::ifstream in(*options->iniFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The directory test is separate because some systems let a directory be opened as a
        // stream. An empty settings file passes: copying no bytes marks the output stream as
        // failed, not in.
        if (!in || std::filesystem::is_directory(*options->iniFile))
            return Fail("cannot read '" + *options->iniFile + "'");
        settingsText = bytes.str();
    }

    try {
        if (options->bench) {
            tools::RunFrameBenchmark(*options);
            return 0;
        }
        if (!options->apngFile) {
            std::error_code made;
            std::filesystem::create_directories(options->outDir, made);
            // create_directories need not report an error for a path that exists, so what stands
            // there is checked as well.
            if (made || !std::filesystem::is_directory(options->outDir))
                return Fail("cannot make the folder '" + options->outDir + "'");
        }

        tools::FrameRunner runner(*options, settingsText);
        // Asked before the first frame, because after a failed start there is no main window to
        // draw.
        if (!runner.StartError().empty())
            return Fail((options->iniFile ? *options->iniFile + ": " : "") + runner.StartError());
        int written = 0;
        if (options->apngFile) {
            tools::ApngWriter animation(FrameIntervalMs);
            // If the program ends early the loop stops without an error, and written holds the
            // true count. With --frames 0 nothing is added and Write fails, whereas the PNG loop
            // below reports 0 frames and succeeds.
            for (; written < options->frames && runner.NextFrame(); ++written) {
                if (!animation.Add(runner.Screen(), error)) return Fail(error);
                runner.Platform().advance(FrameIntervalMs);
            }
            if (!animation.Write(*options->apngFile, error)) return Fail(error);
            std::printf("wrote %d frame%s to %s\n", written, written == 1 ? "" : "s",
                        options->apngFile->c_str());
            return 0;
        }
        for (; written < options->frames; ++written) {
            if (!runner.NextFrame()) break;
            char name[32];
            // Four digits are the least, not the most: 12 gives frame-0012.png and 12345 gives
            // frame-12345.png. The limit on --frames keeps the name well within the buffer.
            std::snprintf(name, sizeof name, "frame-%04d.png", written);
            const std::string path = (std::filesystem::path(options->outDir) / name).string();
            if (!tools::WritePng(path, runner.Screen(), error)) return Fail(error);
            // Time moves only after the picture is taken, so the first frame shows the clock the
            // options set.
            runner.Platform().advance(FrameIntervalMs);
        }
        std::printf("wrote %d frame%s to %s\n", written, written == 1 ? "" : "s",
                    options->outDir.c_str());
        return 0;
    } catch (const std::exception& failure) {
        Report(failure.what());
        return 1;
    }
}
