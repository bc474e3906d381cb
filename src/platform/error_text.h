#pragma once
// What an error tells the supplier. An error of our platform layer carries a short Chinese
// sentence of what failed with the detail after it (supplierText); its what() keeps the English
// detail, which goes to the log.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // For the supplier: Chinese, with the detail (a path, a reason) after it.
    virtual std::string supplierText() const = 0;
};

enum class FileAction { Read, Write, CreateFolder, Remove };

// A file or folder that could not be read, written, created or removed.
class FileError : public PlatformError {
public:
    // what: the English detail; errorNumber: the errno of the failure (0 when none).
    FileError(FileAction action, std::filesystem::path path, int errorNumber, const std::string& what);
    std::string supplierText() const override;
    FileAction action() const { return action_; }
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    FileAction action_;
    std::filesystem::path path_;
    int errorNumber_;
};

// The sentence with the reason after it in full-width brackets; the sentence alone when there
// is no reason.
std::string withReason(std::string sentence, const std::string& reason);

// An errno in a few Chinese words ("没有权限"); empty for 0.
std::string errnoText(int errorNumber);

// The text shown for an error that reached the supplier: the platform error's sentence; a
// file-system error as a file error; a message already in the supplier's words (not plain
// ASCII) as it is; anything else as a sentence that the details are in the log.
std::string supplierMessage(const std::exception& e);
// The same for an error that is not a std::exception.
std::string unknownErrorMessage();

// Where the English details of the errors shown to the supplier go: the program that keeps a
// log sets it (nullptr: nowhere). Safe from any thread.
void setErrorLog(std::function<void(const std::string&)> log);
void logErrorDetail(const std::string& detail);

}  // namespace platform
