/*
 * Runs the build's install step into a new temporary folder on construction and removes that
 * folder on destruction, so each object has a tree of its own.
 */
#include "tests/hack/installed_tree.h"

#include "tests/x11/x_session.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace hacktest {

InstalledTree::InstalledTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velorin-install-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a DESTDIR");
    destdir_ = pattern;
    // mkdtemp gives access to the owner alone; this widens it to 0755.
    std::filesystem::permissions(
        destdir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
    const std::string command = "DESTDIR='" + destdir_.string() +
                                "' '" VELORIN_CMAKE "' --install '" VELORIN_BUILD_DIR
                                "' --prefix /usr >/dev/null";
    if (x11test::Shell(command) != 0) throw std::runtime_error("cmake --install failed");
}

InstalledTree::~InstalledTree() {
    std::error_code ignored;
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::filesystem::remove_all(destdir_, ignored);
}

} // namespace hacktest
