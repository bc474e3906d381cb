/*
 * Locks the client folder, shared for a client and exclusive for the updater, and runs the repairs
 * while the lock is exclusive. The result travels in a ClientFolderHold that carries the lock
 * itself. If the lock file cannot be opened, both hold functions return before any repair, with
 * the state still Unlocked.
 */
#include "updater/install/ClientFolder.h"

#include "platform/atomic_file.h"

#include <thread>

namespace updater {

using platform::FileLock;

void repairClientFolder(const std::filesystem::path& clientFolder, ClientFolderHold& hold)
{
    try {
        hold.recovery = finishInterruptedInstall(clientFolder);
    } catch (const std::exception& e) {
        // The failure is only noted: the leftovers are still removed and the hold can still
        // succeed, so callers have to look at repairError as well as state.
        hold.repairError = e.what();
    }
    for (const char* sub : {"", "data", "upgrading"}) platform::removeAtomicWriteLeftovers(clientFolder / sub);
    // The old files of the last installation go while the program starts up; whatever a cut-off
    // deletion leaves, a later start removes.
    if (std::filesystem::exists(clientFolder / TrashFolderName))
        std::thread([clientFolder] { emptyTrash(clientFolder); }).detach();
}

ClientFolderHold holdFolderAsClient(const std::filesystem::path& clientFolder, std::chrono::milliseconds wait)
{
    ClientFolderHold hold;
    hold.lock = FileLock(clientFolder / ClientLockFileName);
    if (!hold.lock.isOpen()) return hold;
    if (hold.lock.tryLock(FileLock::Mode::Exclusive)) {
        // No other client and no updater: the repairs are safe.
        repairClientFolder(clientFolder, hold);
        // Gives up exclusivity so that other clients can start. If that does not work at once, the
        // waiting attempt below takes over.
        if (hold.lock.tryLock(FileLock::Mode::Shared)) {
            hold.state = ClientFolderHold::State::Held;
            return hold;
        }
    }
    hold.state = hold.lock.lockWithin(FileLock::Mode::Shared, wait) ? ClientFolderHold::State::Held
                                                                      : ClientFolderHold::State::Busy;
    return hold;
}

ClientFolderHold holdFolderAsUpdater(const std::filesystem::path& clientFolder, std::chrono::milliseconds wait)
{
    ClientFolderHold hold;
    hold.lock = FileLock(clientFolder / ClientLockFileName);
    if (!hold.lock.isOpen()) return hold;
    if (!hold.lock.lockWithin(FileLock::Mode::Exclusive, wait)) {
        hold.state = ClientFolderHold::State::Busy;
        return hold;
    }
    hold.state = ClientFolderHold::State::Held;
    repairClientFolder(clientFolder, hold);
    return hold;
}

}  // namespace updater
