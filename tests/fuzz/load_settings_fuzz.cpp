// LoadSettings over a real file: the input becomes velorin.ini in a folder of its own and the
// saver's reader takes it. The five values, read one by one through the platform, say what the
// settings must become: all or nothing, the speed converted before the amount, exactly "yes"
// for a switch, "back" only ever switched on. The file is only read.
#include "core/convert.h"
#include "core/settings.h"
#include "port/headless/headless_platform.h"
#include "settings/load_settings.h"
#include "vcl/exception.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

struct Values {
    std::int32_t amount, speed, full, fps, back;
    friend bool operator==(const Values&, const Values&) = default;
};

Values Current() {
    return {settings::amount, settings::speed, settings::full, settings::fps, settings::back};
}

constexpr Values BuiltIn{35, 1, 0, 0, 0};

// One folder for the whole run, in place of the Windows directory.
struct Folder {
    fs::path path;
    std::unique_ptr<port::HeadlessPlatform> platform;

    Folder() {
        std::string pattern = (fs::temp_directory_path() / "velorin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        platform = std::make_unique<port::HeadlessPlatform>(
            port::HeadlessPlatform::Options{.windowsDirectory = path.string()});
        port::SetCurrent(platform.get());
        std::atexit([] { fs::remove_all(Instance().path); });
    }

    static Folder& Instance() {
        static Folder folder;
        return folder;
    }
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void Fail(const char* what, std::size_t size) {
    std::fprintf(stderr, "load_settings: %s for a file of %zu bytes\n", what, size);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Folder& folder = Folder::Instance();
    const fs::path file = folder.path / "velorin.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    // What the reader must do, from the five values as the platform reads them.
    std::array<std::string, 5> text;
    const char* keys[] = {"amount", "speed", "full", "fps", "back"};
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = port::Current().getProfileString("data", keys[i], "", 1024, "velorin.ini");
        if (text[i].size() > 1023 || text[i].find('\0') != std::string::npos)
            Fail("a value passes the buffer or holds a NUL", size);
    }
    Values expected = BuiltIn;
    std::string expectedError;
    bool complete = true;
    for (const std::string& value : text) complete = complete && !value.empty();
    if (complete) {
        std::int32_t speed = 0, amount = 0;
        if (!core::TryStrToInt(text[1], speed)) {
            expectedError = "'" + text[1] + "' is not a valid integer value";
        } else if (expected.speed = speed; !core::TryStrToInt(text[0], amount)) {
            expectedError = "'" + text[0] + "' is not a valid integer value";
        } else {
            expected.amount = amount;
            expected.full = text[2] == "yes" ? 1 : 0;
            expected.fps = text[3] == "yes" ? 1 : 0;
            expected.back = text[4] == "yes" ? 1 : 0;
        }
    }

    settings::amount = BuiltIn.amount;
    settings::speed = BuiltIn.speed;
    settings::full = BuiltIn.full;
    settings::fps = BuiltIn.fps;
    settings::back = BuiltIn.back;
    std::string error;
    try {
        settings::LoadSettings();
    } catch (const vcl::EConvertError& conversion) {
        error = conversion.what();
    }
    if (error != expectedError) Fail("the conversion error is not the expected one", size);
    if (!(Current() == expected)) Fail("the settings are not what the file says", size);

    // A second load from "back" switched on leaves it on, whatever the file says.
    settings::back = 1;
    try {
        settings::LoadSettings();
    } catch (const vcl::EConvertError&) {
    }
    if (settings::back != 1) Fail("back was switched off", size);

    if (ReadBytes(file) != bytes) Fail("the file changed", size);
    if (std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()) != 1)
        Fail("the reader left another file", size);
    return 0;
}
