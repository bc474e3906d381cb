#pragma once
// Files the client creates anew get mode 0666 (folders 0777) and the kernel applies the process's
// file-creation mask; nothing here reads or changes that mask.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace platform {

// Creates a new file from a path ending in "XXXXXX", which is replaced in place by random letters
// and digits, as mkstemp does, but with `mode` (through the creation mask) instead of 0600. The
// descriptor is open for reading and writing; -1 with errno set when no file could be made.
int createUniqueFile(std::string& pathTemplate, mode_t mode = 0666);

// Copies a file into a new file of ordinary mode beside `to`, which then replaces `to`; the
// source's mode does not travel with it. False with `ec` set on failure (`to` is left as it was).
bool copyFileFresh(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// Creates the folders of `relative` below `root` (which must exist), one level at a time and never
// through a symbolic link: a link, or anything but a folder, on the way fails with `ec` set, and
// nothing is created beyond it. `relative` holds no "." or ".." parts; folders get mode 0777
// through the creation mask. True when every level is a folder.
bool createFoldersBelow(const std::filesystem::path& root, const std::filesystem::path& relative,
                        std::error_code& ec);

// True when anything stands at the path: a link counts as itself and is not followed.
bool entryExists(const std::filesystem::path& path);

}  // namespace platform
