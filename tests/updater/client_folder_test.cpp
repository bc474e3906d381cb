// Who may work in the client folder, and what a start repairs there.
#include "support/temp_dir.h"
#include "updater/install/ClientFolder.h"
#include "updater/install/InstallJournal.h"

#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::readFile;
using testsupport::writeFile;
using updater::ClientFolderHold;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(ClientFolderHold, TheUpdaterWaitsForEveryClientAndKeepsNewClientsOut)
{
    testsupport::TempDir dir;
    auto first = updater::holdFolderAsClient(dir.path(), 0ms);
    auto second = updater::holdFolderAsClient(dir.path(), 0ms);
    EXPECT_EQ(first.state, ClientFolderHold::State::Held);
    EXPECT_EQ(second.state, ClientFolderHold::State::Held);  // two clients may run side by side

    EXPECT_EQ(updater::holdFolderAsUpdater(dir.path(), 50ms).state, ClientFolderHold::State::Busy);
    first.lock.unlock();
    EXPECT_EQ(updater::holdFolderAsUpdater(dir.path(), 50ms).state, ClientFolderHold::State::Busy);
    second = ClientFolderHold{};  // the last client ends

    auto updating = updater::holdFolderAsUpdater(dir.path(), 50ms);
    EXPECT_EQ(updating.state, ClientFolderHold::State::Held);
    EXPECT_EQ(updater::holdFolderAsClient(dir.path(), 50ms).state, ClientFolderHold::State::Busy);
    updating.lock.unlock();  // before it starts the new client
    EXPECT_EQ(updater::holdFolderAsClient(dir.path(), 50ms).state, ClientFolderHold::State::Held);
}

TEST(ClientFolderHold, AFolderWithoutRoomForTheLockChangesNothing)
{
    testsupport::TempDir dir;
    const auto hold = updater::holdFolderAsClient(dir / "missing", 0ms);
    EXPECT_EQ(hold.state, ClientFolderHold::State::Unlocked);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ClientFolderHold, AStartAloneRemovesLeftoversOfCutOffWrites)
{
    testsupport::TempDir dir;
    const std::vector<std::string> leftovers = {".Logininfo.ini.tmpA1b2C3", "data/.initdataset.xml.tmpzzzzzz",
                                                "upgrading/.update.zip.ini.tmp000000"};
    // Not ours: other names, a folder, a name of the right shape without the target part.
    const std::vector<std::string> kept = {"Logininfo.ini", "notes.tmp123456", ".x.tmp12345", "data/.a.tmp1234567",
                                           ".tmpABCDEF", "data/.keep.tmpABCDEF/inner.txt"};
    // A client runs, in the middle of its writes.
    auto running = updater::holdFolderAsClient(dir.path(), 0ms);
    for (const auto& f : leftovers) writeFile(dir / f, "partial");
    for (const auto& f : kept) writeFile(dir / f, "kept");

    // A second client does not remove what may be the first one's writes under way.
    auto second = updater::holdFolderAsClient(dir.path(), 0ms);
    EXPECT_EQ(second.state, ClientFolderHold::State::Held);
    for (const auto& f : leftovers) EXPECT_TRUE(fs::exists(dir / f)) << f;
    running = ClientFolderHold{};
    second = ClientFolderHold{};

    auto alone = updater::holdFolderAsClient(dir.path(), 0ms);
    EXPECT_EQ(alone.state, ClientFolderHold::State::Held);
    for (const auto& f : leftovers) EXPECT_FALSE(fs::exists(dir / f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(dir / f)) << f;
}

TEST(AtomicWriteLeftovers, OnlyTheWritersOwnNamesMatch)
{
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {
        {".random.ini.tmpAbC123", true},  {".a.tmp000000", true},      {"random.ini.tmpAbC123", false},
        {".random.ini.tmpAbC12", false},  {".random.ini.tmpAbC1234", false}, {".random.ini.tmp-bC123", false},
        {".tmpAbC123", false},            {".random.ini", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isAtomicWriteLeftoverName(c.name), c.ours) << c.name;

    // The writer's own temporary is of that shape.
    testsupport::TempDir dir;
    platform::AtomicFileWriter writer(dir / "random.ini");
    EXPECT_TRUE(platform::isAtomicWriteLeftoverName(writer.temporaryPath().filename().string()));
}

// A damaged journal is never guessed at: the working folders stay for a person to look at.
TEST(InstallJournal, ADamagedJournalKeepsTheBackup)
{
    testsupport::TempDir dir;
    writeFile(dir / updater::BackupFolderName / "Vessoly", "the only old copy");
    writeFile(dir / updater::JournalFileName, "vessoly-update-journal 1\nphase install\nfile 1 Vess");
    EXPECT_THROW(updater::finishInterruptedInstall(dir.path()), updater::InstallError);
    EXPECT_EQ(readFile(dir / updater::BackupFolderName / "Vessoly"), "the only old copy");
    const auto hold = updater::holdFolderAsClient(dir.path(), 0ms);
    EXPECT_FALSE(hold.repairError.empty());
    EXPECT_TRUE(fs::exists(dir / updater::BackupFolderName / "Vessoly"));
}

// Without a journal the working folders are what a cut-off unpacking left: they go.
TEST(InstallJournal, WorkingFoldersWithoutAJournalAreRemoved)
{
    testsupport::TempDir dir;
    writeFile(dir / updater::StagingFolderName / "Vessoly", "half unpacked");
    writeFile(dir / updater::BackupFolderName / "x", "from a finished installation");
    EXPECT_EQ(updater::finishInterruptedInstall(dir.path()), updater::Recovery::NothingToDo);
    EXPECT_FALSE(fs::exists(dir / updater::StagingFolderName));
    EXPECT_FALSE(fs::exists(dir / updater::BackupFolderName));
    // The old files are only set aside at once; a start deletes them on a thread of its own.
    EXPECT_TRUE(fs::exists(dir / updater::TrashFolderName / "x"));
    const auto hold = updater::holdFolderAsClient(dir.path(), 0ms);
    for (int i = 0; i < 500 && fs::exists(dir / updater::TrashFolderName); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(dir / updater::TrashFolderName));
}

}  // namespace
