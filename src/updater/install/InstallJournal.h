#pragma once
// The journal of an installation. Before the first file of the client moves, the journal lists
// every file and folder the installation touches; while it exists, the staging and backup
// folders hold what is needed to finish the installation or to undo it, whatever moment a crash
// cut it at. Every step below can run again after a crash and reaches the same end.
//
// Per file (name relative to the client folder):
//   staged   <client>/.update-staging/<name>   the new file, until it moves into place
//   target   <client>/<name>                   the client's file
//   backup   <client>/.update-backup/<name>    a hard link to the old file, made before the
//                                              new one is renamed over it (so the target
//                                              never disappears)
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace updater {

inline constexpr const char* StagingFolderName = ".update-staging";
inline constexpr const char* BackupFolderName = ".update-backup";
inline constexpr const char* JournalFileName = ".update-journal";
// The old files of a finished installation, no longer needed; emptied off the critical path.
inline constexpr const char* TrashFolderName = ".update-trash";

class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JournalFile {
    std::string name;     // relative, "/"-separated
    bool hadOld = false;  // the client folder held a file of that name before
};

struct Journal {
    enum class Phase { Install, RollBack };
    Phase phase = Phase::Install;
    int version = 0;                        // the version being installed
    std::vector<std::string> createdFolders;  // outermost first
    std::vector<JournalFile> files;           // in the order they move
};

// Steps that change the client folder call this first with a short description; tests stop
// the program there.
using StepHook = std::function<void(const char* what)>;

// Writes the journal to a temporary, syncs it and renames it into place, then syncs the folder.
void writeJournal(const std::filesystem::path& clientFolder, const Journal& journal, const StepHook& step = {});
// Reads the journal; nullopt when there is none. Throws InstallError when it cannot be read.
std::optional<Journal> readJournal(const std::filesystem::path& clientFolder);

// Moves every file that is still staged into place. Throws InstallError.
void rollForward(const std::filesystem::path& clientFolder, const Journal& journal, const StepHook& step = {});
// Puts every old file back and removes the new ones and the folders created. Throws InstallError.
void rollBack(const std::filesystem::path& clientFolder, const Journal& journal, const StepHook& step = {});
// Syncs the folders the installation touched, removes the journal, then the working folders
// (the backup becomes the trash).
void closeJournal(const std::filesystem::path& clientFolder, const Journal& journal, const StepHook& step = {});

enum class Recovery { NothingToDo, Finished, RolledBack };
// Run at the start of either program, while it holds the client folder alone: finishes an
// installation that was cut off, or undoes it when it cannot be finished; removes working
// folders that no journal needs. Throws InstallError when neither works (the folders stay).
Recovery finishInterruptedInstall(const std::filesystem::path& clientFolder, const StepHook& step = {});

// With no journal: removes the staging folder and turns the backup into the trash (a rename;
// deleting a large old client takes seconds).
void discardWorkingFolders(const std::filesystem::path& clientFolder);
// Deletes the trash.
void emptyTrash(const std::filesystem::path& clientFolder);

// Syncs a file or a folder to disk; throws InstallError.
void syncPath(const std::filesystem::path& path);

}  // namespace updater
