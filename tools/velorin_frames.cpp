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
#include <vector>

namespace {

constexpr std::uint64_t FrameIntervalMs = 20; // virtual time between frames: 50 frames a second

int Fail(const std::string& message) {
    std::fprintf(stderr, "velorin-frames: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        tools::ParseFrameOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) return Fail(error);

    std::string settingsText = tools::SettingsText(*options);
    if (options->iniFile) {
        std::ifstream in(*options->iniFile, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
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
            if (made || !std::filesystem::is_directory(options->outDir))
                return Fail("cannot make the folder '" + options->outDir + "'");
        }

        tools::FrameRunner runner(*options, settingsText);
        if (!runner.StartError().empty())
            return Fail((options->iniFile ? *options->iniFile + ": " : "") + runner.StartError());
        int written = 0;
        if (options->apngFile) {
            tools::ApngWriter animation(FrameIntervalMs);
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
            std::snprintf(name, sizeof name, "frame-%04d.png", written);
            const std::string path = (std::filesystem::path(options->outDir) / name).string();
            if (!tools::WritePng(path, runner.Screen(), error)) return Fail(error);
            runner.Platform().advance(FrameIntervalMs);
        }
        std::printf("wrote %d frame%s to %s\n", written, written == 1 ? "" : "s",
                    options->outDir.c_str());
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velorin-frames: %s\n", failure.what());
        return 1;
    }
}
