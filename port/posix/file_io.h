#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Bounded reads and all-or-nothing replacement of files, for the profile functions.
namespace port::posix {

enum class ReadOutcome {
    Read,
    Missing,    // no such file
    Unreadable, // there but not a readable regular file (a folder, no permission, I/O error)
};

struct FileBytes {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;  // the file's first bytes, at most the limit asked for
    bool whole = false; // bytes are all the file holds
};

// The first limit bytes of the file (all of it when it is shorter), so that a huge file costs
// no more than a small one.
FileBytes ReadFileStart(const std::string& path, std::size_t limit);

// Creates path and any missing folders above it with mode; true when it is a folder at the end.
bool MakeFolders(const std::string& path, mode_t mode);

// Where the old file's bytes are not kept after the new ones.
inline constexpr std::uint64_t NoTail = UINT64_MAX;

// Replaces the file at path by head, followed by the old file's bytes from keepFrom to its end
// (none for NoTail), so that the file is either whole old or whole new whatever happens: a
// temporary file in the same folder is written, flushed to disk and renamed over it. The old
// file's permission bits are kept. Refused: a file that we may not write, a folder that anyone
// but us may write, and a symbolic link unless the link, its target and both their folders are
// ours. Temporary files that an ended save left behind are removed first.
// beforeRename lets tests fail the step between the flushed temporary file and the rename.
// On any failure the temporary file is removed, the old file is untouched, and it returns false.
bool ReplaceFileAtomically(const std::string& path, std::string_view head,
                           std::uint64_t keepFrom = NoTail,
                           const std::function<bool()>& beforeRename = nullptr);

inline bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                  const std::function<bool()>& beforeRename) {
    return ReplaceFileAtomically(path, bytes, NoTail, beforeRename);
}

} // namespace port::posix
