#pragma once
// The page's files: a browser page has no file system of its own, so the host's profile files
// live in memory, keyed by their full path. The page puts velorin.ini here before a start.
#include <map>
#include <string>

namespace web {

std::map<std::string, std::string>& PageFiles();

} // namespace web
