#pragma once
// The saver as a real process on the suite's X server, with a settings folder of its own.
#include "tests/e2e/child_process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// A fresh folder for one case: the saver's settings and its lock live under it.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path settingsFile() const {
        return root_ / "config" / "velorin" / "velorin.ini";
    }
    void writeSettings(const std::string& text) const;

private:
    std::filesystem::path root_;
};

// The saver (or a copy of it under another name) with the sandbox's settings and lock folders.
class ProgramProcess : public ChildProcess {
public:
    ProgramProcess(const Sandbox& sandbox, std::vector<std::string> arguments,
                   std::string program = VELORIN_PROGRAM);
};

} // namespace e2e
