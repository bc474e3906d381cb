#pragma once
// What the encryption commands do besides the pipelines: the remembered path of the last
// bid file, showing it in the file manager, and undoing an encryption's working folders.
#include <filesystem>
#include <string>

namespace bidfiles {

// The file of the open project that remembers its last bid file, beside its other cache
// files in the data folder.
std::filesystem::path DesPathFile(const std::filesystem::path& appDir, const std::string& fileKey);
// The remembered path of the project's last bid file; a project without its own file reads
// the one file "despath.ini" of the program folder that older clients kept. Empty when none.
std::string ReadDesPath(const std::filesystem::path& appDir, const std::string& fileKey,
                        const std::filesystem::path& programFolder);
// Remembers the path for the project; throws when it cannot be written.
void WriteDesPath(const std::filesystem::path& appDir, const std::string& fileKey, const std::string& path);

// Opens the folder that holds the bid file in the desktop's file manager; an empty text does
// nothing. Doubled backslashes count as one.
bool ShowBidFileLocation(const std::string& pathText);

// Deletes the working folders of an encryption under the project folder: des, undes,
// unzipdes, unzipundes and 标书目录, in that order, whatever the modes of what they hold.
// False when the project folder is not an absolute path, an error was raised while they were
// handled, or anything of them stays.
bool DeleteEncryptionFolders(const std::filesystem::path& projectFolder);

}  // namespace bidfiles
