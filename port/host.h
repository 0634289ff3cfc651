#pragma once
#include "port/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// What the system itself provides whether or not a display is in use: the program's path and
// arguments, the named lock, profile files, text rendering and the real clock. Built from
// posix/ on Linux and win32/ on Windows; the X11, Win32 and headless backends derive from it
// and add the display.
class HostPlatform : public Platform {
public:
    // arguments: argv on Linux (argv[0] first); ignored on Windows, which reads its raw line.
    explicit HostPlatform(std::vector<std::string> arguments);
    ~HostPlatform() override;

    std::uint32_t tickCount() override;
    core::TimeOfDay utcTimeOfDay() override;

    Size measureText(const Font& font, std::string_view text) override;
    void drawText(Image& image, Point origin, const Font& font, std::string_view text,
                  Colour colour, bool opaque, Colour background) override;

    std::string programPath() override;
    std::string programFileName() override;
    std::string firstArgument() override;
    std::string applicationTitle(std::string_view programPath) override;

    LockHandle createNamedLock(std::string_view name, bool& alreadyExisted) override;
    void closeLock(LockHandle lock) override;

    std::string getProfileString(std::string_view section, std::string_view key,
                                 std::string_view fallback, std::size_t bufferSize,
                                 std::string_view file) override;
    bool writeProfileString(std::string_view section, std::string_view key, std::string_view value,
                            std::string_view file) override;
    // POSIX: one replacement of the file for all the keys. Windows: the system's own writes,
    // one a key.
    bool writeProfileStrings(std::string_view section, const ProfileValues& values,
                             std::string_view file) override;
    std::string windowsDirectory(std::size_t room) override;
    char directorySeparator() override;
    bool fileExists(std::string_view path) override;

protected:
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    std::vector<std::string> arguments_;
    struct TextRenderer;
    std::unique_ptr<TextRenderer> text_;
};

} // namespace port
