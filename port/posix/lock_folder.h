#pragma once
#include <string>

// Where the named locks of the user live: a folder no other user can put files into.
namespace port::posix {

// An open descriptor of the lock folder, or -1: $XDG_RUNTIME_DIR when it is a folder of ours,
// else the private folder /tmp/velorin-<uid>.
int OpenLockFolder();

// Opens path as a folder that only we can write, creating it with mode 0700 when missing.
// Gives -1 when it is a symbolic link, not a folder, someone else's, or writable by group or
// others: another user could then replace our lock files.
int OpenPrivateFolder(const std::string& path);

} // namespace port::posix
