/*
 * Helpers that let a test run the host's file and lock code without a display and undo its changes
 * afterwards. HostUnderTest answers the display calls with neutral values, while whatever it does
 * not override still comes from port::HostPlatform. TemporaryFolder and ScopedEnvironment undo
 * their change in the destructor, so their lifetime must cover the code that relies on them. The
 * free functions write, read and list files on plain paths, such as those TemporaryFolder's
 * operator/ builds.
 */
#pragma once
#include "port/host.h"

#ifdef _WIN32
#include <process.h>
#endif
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testing_host {

// The host half on its own: the display calls do nothing, so that the system calls of the
// host (files, locks) can be tested without a display.
class HostUnderTest : public port::HostPlatform {
public:
    explicit HostUnderTest(std::vector<std::string> arguments = {"velorin"})
        : port::HostPlatform(std::move(arguments)) {}

    port::Size screenSize() override { return {}; }
    void startPointerWatch() override {}
    bool pointerMovedInBothAxes() override { return false; }
    int showCursor(bool) override { return 0; }
    port::WindowId createWindow(const port::WindowRequest&, port::WindowProc&) override {
        return 0;
    }
    void destroyWindow(port::WindowId) override {}
    void showWindow(port::WindowId, port::ShowCommand) override {}
    void setWindowBounds(port::WindowId, const port::Rect&) override {}
    port::Size clientSize(port::WindowId) override { return {}; }
    std::string windowText(port::WindowId) override { return {}; }
    void setWindowText(port::WindowId, std::string_view) override {}
    void bringToTop(port::WindowId) override {}
    void setApplicationMainWindow(port::WindowId, port::WindowId) override {}
    void handOverToRunningCopy(std::string_view) override {}
    void present(port::WindowId, const port::Image&, const port::Rect&, port::Point) override {}
    bool peekMessage(port::Message&) override { return false; }
    void dispatchMessage(const port::Message&) override {}
    void waitMessage() override {}
    void postQuit(int) override {}
    void postMessage(const port::Message&) override {}
    bool setTimer(port::WindowId, std::uint32_t, std::uint32_t) override { return false; }
    void killTimer(port::WindowId, std::uint32_t) override {}
    std::int32_t messageBox(port::WindowId, std::string_view, std::string_view,
                            std::uint32_t) override {
        return 0;
    }
};

// A fresh folder per test, removed afterwards (made writable again first, in case a test
// took permissions away).
class TemporaryFolder {
public:
    TemporaryFolder() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
        // No mkdtemp here: the process id and a count make the name, the creation must be new.
        static int count = 0;
        // The count is shared by all objects in the process and moves on with each attempt, so a
        // name that is already taken is passed over; path_ stays empty if no attempt creates a
        // folder.
        for (int attempt = 0; path_.empty() && attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                base /
                ("velorin-test-" + std::to_string(_getpid()) + "-" + std::to_string(count++));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
        }
#else
        // mkdtemp overwrites the six X characters in place, hence the writable string, and creates
        // the folder for the owner alone.
        std::string pattern = (base / "velorin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    }
    ~TemporaryFolder() {
        namespace fs = std::filesystem;
        std::error_code error;
        // The iterator enters a folder only on the step after yielding it, so the rights added in
        // the body arrive in time for the descent.
        for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(path_, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const {
        return path_;
    }
    std::string operator/(const std::string& name) const {
        return path_ + "/" + name;
    }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes can be
    // read back as soon as the function returns. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets (value) or removes (nullptr) an environment variable; Windows knows no empty value.
inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
#endif
}

// Sets an environment variable for the life of a test, putting the old value back after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not survive that.
        if (const char* old = std::getenv(name)) old_ = old;
        SetEnvironment(name, value);
    }
    ~ScopedEnvironment() { SetEnvironment(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    // Empty when the variable was not set, so that the destructor removes it again instead of
    // leaving it set to an empty string.
    std::optional<std::string> old_;
};

inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, hence the sort below; a folder that does
    // not exist throws.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_host
