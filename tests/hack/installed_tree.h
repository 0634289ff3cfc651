#pragma once
// Velorin installed as a packager installs it: cmake --install into a DESTDIR of its own.
#include <filesystem>

namespace hacktest {

class InstalledTree {
public:
    // Installs the build with prefix /usr under a fresh folder; throws when the install fails.
    InstalledTree();
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    const std::filesystem::path& destdir() const { return destdir_; }
    // A path of the installed tree, as /usr/... would be on the target system.
    std::filesystem::path operator/(const std::filesystem::path& path) const {
        return destdir_ / path.relative_path();
    }

private:
    std::filesystem::path destdir_;
};

} // namespace hacktest
