#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Where the named locks of the user live: folders no other user can put files into, so that
// no one else can hold our lock and stop our program.
namespace port::posix {

// $XDG_RUNTIME_DIR as an open descriptor when it is a folder of ours that group and others
// cannot write (the rule for that folder is 0700), else -1.
int OpenRuntimeFolder();

// The private folder /tmp/velorin-<uid>, for when the runtime folder is missing, unsafe or
// cannot hold the lock file; -1 when it cannot be used either.
int OpenFallbackFolder();

// Opens path as a folder that only we can write, creating it with mode 0700 when missing.
// Gives -1 when it is a symbolic link, not a folder, someone else's, or writable by group or
// others: another user could then replace our lock files.
int OpenPrivateFolder(const std::string& path);

// The file name of the lock called name: "velorin-<name>.lock" with every byte but letters,
// digits, '_' and '-' percent-encoded, so that no name reaches outside the folder (no '/') or
// hides its file (no leading '.'). A result longer than nameLimit keeps the start of the name
// and ends with '~' and a hash of the whole name instead; '~' is always encoded otherwise, so
// a shortened name never meets a plain one.
std::string LockFileName(std::string_view name, std::size_t nameLimit);

// Opens (creating it with mode 0600) the lock file called name in folder, without following a
// link, and gives its descriptor when it is a regular file of ours, else -1.
int OpenLockFile(int folder, std::string_view name);

} // namespace port::posix
