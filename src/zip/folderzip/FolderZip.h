// Outside archive library: packs a folder into one ZIP archive and unpacks one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#if defined(__GNUC__)
#define FOLDERZIP_API __attribute__((visibility("default")))
#else
#define FOLDERZIP_API
#endif

// Raised by both operations on any failure; the text says what went wrong.
class FOLDERZIP_API FolderZipError : public std::runtime_error {
public:
    explicit FolderZipError(const std::string& what);
    ~FolderZipError() override;
};

// Packs every file lying directly in `folder`, each under its bare name (UTF-8 with the
// language-encoding flag), into the ZIP archive `zipFile`, replacing any file of that name.
// Sub-folders and what they hold are not packed.
FOLDERZIP_API void ZipDirectoryContents(const std::filesystem::path& zipFile,
                                        const std::filesystem::path& folder);

// The same for the whole tree below `folder`: every file under its name relative to the
// folder, and empty sub-folders as folder entries (the update archives of a release).
FOLDERZIP_API void ZipFolderTree(const std::filesystem::path& zipFile, const std::filesystem::path& folder);

// Unpacks every entry of `zipFile` into `folder` (created when missing), replacing files of
// the same name. Absolute names, names holding "..", and symbolic links are refused.
FOLDERZIP_API void ExtractZipFile(const std::filesystem::path& zipFile,
                                  const std::filesystem::path& folder);
