#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Where the named locks of the user live, and what they are called: one lock per name, user
// and display session, in folders no other user can put files into (or create before us), so
// that no one else can hold our lock and stop our program. The folder does not depend on the
// environment, so that every copy of the user's meets at the same file however it was started.
namespace port::posix {

// The display session this process belongs to: the Wayland socket when WAYLAND_DISPLAY names
// one, else the X display (host and number: ":0" and "unix:0.1" are the same), else empty;
// with the machine's name, since a home folder may be shared between machines.
std::string DisplaySession();

// An X display name without its screen number, with a local host spelled one way: "unix:0.1",
// ":0.0" and ":00" all give ":0". A name that is no display name comes back as it is.
std::string NormalisedX11Display(std::string_view display);

// The user's home folder from the password database (never $HOME); empty when unknown.
std::string UserHome();

// <home>/.cache/velorin as an open descriptor, creating the last two with mode 0700 when
// missing; -1 unless home and both folders are ours and neither group nor others may write
// them (then no one else could have made them first or swap them).
int OpenUserLockFolder(const std::string& home);

// /run/user/<uid>, which the system makes for the user's sessions, when it is ours and closed
// to others; -1 otherwise. Another user cannot make it first.
int OpenSystemRuntimeFolder();

// The private folder /tmp/velorin-<uid>: the last resort, for a user whose home cannot hold
// the lock; -1 when it cannot be used either (another user made it first).
int OpenFallbackFolder();

// Opens path as a folder that only we can write, creating it with mode 0700 when missing.
// Gives -1 when it is a symbolic link, not a folder, someone else's, or writable by group or
// others: another user could then replace our lock files.
int OpenPrivateFolder(const std::string& path);

// The file name of the lock called name in a display session: "velorin-<name>.lock", or
// "velorin-<name>@<session>.lock", with every byte but letters, digits, '_' and '-'
// percent-encoded, so that no name reaches outside the folder (no '/') or hides its file (no
// leading '.'), and the '@' between them is never part of either. A result longer than
// nameLimit keeps the start and ends with '~' and a hash of name and session instead; '~' is
// always encoded otherwise, so a shortened name never meets a plain one.
std::string LockFileName(std::string_view name, std::size_t nameLimit);
std::string LockFileName(std::string_view name, std::string_view session, std::size_t nameLimit);

// Opens (creating it with mode 0600) the lock file of name and session in folder, without
// following a link, and gives its descriptor when it is a regular file of ours, else -1.
int OpenLockFile(int folder, std::string_view name, std::string_view session = {});

// Takes the lock of name and session: in the user lock folder of home, else in the system's
// runtime folder of the user, else in the fallback folder (the private folder at fallback when
// given, for tests). Gives the lock file's descriptor, with alreadyExisted when another holder has
// it, or -1 when no folder could hold it.
int TakeNamedLock(const std::string& home, std::string_view name, std::string_view session,
                  bool& alreadyExisted, const std::string& fallback = {});

} // namespace port::posix
