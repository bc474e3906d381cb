#pragma once
// Who may work in the client folder. Every running client holds a shared lock on the lock file;
// the updater holds it exclusively from its start until it starts the new client, so it never
// changes files under a running client, and a client never starts in the middle of an
// installation. Whoever holds the folder alone at its start first finishes or undoes an
// installation that was cut off and removes what cut-off writes left behind.
#include "platform/file_lock.h"
#include "updater/install/InstallJournal.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace updater {

inline constexpr const char* ClientLockFileName = ".vessoly.lock";

struct ClientFolderHold {
    enum class State {
        Held,       // the lock is held
        Unlocked,   // the lock file cannot be made (a read-only folder): nothing was changed
        Busy,       // another program kept the folder for the whole wait
    };
    State state = State::Unlocked;
    Recovery recovery = Recovery::NothingToDo;
    std::string repairError;  // a cut-off installation that could be neither finished nor undone
    platform::FileLock lock;
};

// For the client: a shared hold, after the repairs when no other client runs. Busy when the
// updater keeps the folder for the whole wait.
ClientFolderHold holdFolderAsClient(const std::filesystem::path& clientFolder, std::chrono::milliseconds wait);
// For the updater: an exclusive hold once every client has ended, then the repairs. Busy when
// a client still runs after the wait.
ClientFolderHold holdFolderAsUpdater(const std::filesystem::path& clientFolder, std::chrono::milliseconds wait);

// Finishes or undoes a cut-off installation and removes leftovers of cut-off writes in the
// client folder, its data folder and the updater's folder; empties the trash on a thread of its
// own. Call only while holding it alone.
void repairClientFolder(const std::filesystem::path& clientFolder, ClientFolderHold& hold);

}  // namespace updater
