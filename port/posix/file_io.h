#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// Whole-file reads and all-or-nothing replacement of files, for the profile functions.
namespace port::posix {

enum class ReadOutcome {
    Read,
    Missing,    // no such file
    Unreadable, // there but not a readable regular file (a folder, no permission, I/O error)
};

struct FileBytes {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
};

FileBytes ReadWholeFile(const std::string& path);

// Creates path and any missing folders above it with mode; true when it is a folder at the end.
bool MakeFolders(const std::string& path, mode_t mode);

// Replaces the file at path (the file a symbolic link there points to) by bytes, so that the
// file is either whole old or whole new whatever happens: a temporary file in the same folder
// is written, flushed to disk and renamed over it. The old file's permission bits are kept. A
// file that we may not write is refused.
// beforeRename lets tests fail the step between the flushed temporary file and the rename.
// On any failure the temporary file is removed, the old file is untouched, and it returns false.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           const std::function<bool()>& beforeRename = nullptr);

} // namespace port::posix
