/*
 * Carries out an installation described by a journal on disk, so that one cut off at any step can
 * be finished or undone at a later start. finishInterruptedInstall reads the journal and calls
 * rollForward or rollBack, then closeJournal. Progress is not written down: a file still in
 * staging has not been moved, and one missing there has. Both directions can therefore be repeated
 * from the beginning. The working folders must outlive the journal, because it can be followed
 * only with their contents.
 */
#include "updater/install/InstallJournal.h"

#include "platform/atomic_file.h"
#include "platform/new_file.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {

namespace {

constexpr const char* Magic = "vessoly-update-journal 1";

[[noreturn]] void failErrno(const std::string& what, const fs::path& p)
{
    throw InstallError(what + " " + p.string() + ": " + std::strerror(errno));
}

// Each call stands before the change it names, so a hook that throws stops the work with that
// change not yet made.
void step(const StepHook& hook, const char* what)
{
    if (hook) hook(what);
}

void renameOrThrow(const fs::path& from, const fs::path& to)
{
    // rename replaces an existing file in one step, so the name refers to either the old file or
    // the new one.
    if (::rename(from.c_str(), to.c_str()) != 0) failErrno("cannot move " + from.string() + " to", to);
}

void makeFolders(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw InstallError("cannot create " + folder.string() + ": " + ec.message());
}

// Copies a file whose folder does not allow hard links; the copy is synced before it counts.
void copyForBackup(const fs::path& from, const fs::path& to)
{
    // The copy grows under another name because backUp takes any file under the backup name for a
    // complete backup.
    const fs::path temp = to.string() + ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) throw InstallError("cannot back up " + from.string() + ": " + ec.message());
    fs::permissions(temp, fs::status(from).permissions(), ec);
    syncPath(temp);
    renameOrThrow(temp, to);
}

// The backup of the old file: a second name for it, so that the client's name never goes missing.
void backUp(const fs::path& target, const fs::path& backup)
{
    makeFolders(backup.parent_path());
    // Old file and backup are now one file with two names; renaming the new file over the target
    // later takes away just one of them.
    if (::link(target.c_str(), backup.c_str()) == 0) return;
    if (errno == EEXIST) {
        // A copy cut off before its rename left nothing under this name; an earlier link did.
        return;
    }
    // These errors mean that a hard link is not possible here, for instance across file systems or
    // on one without links. Other errors, such as a full disk, end the step.
    if (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == ENOTSUP) {
        copyForBackup(target, backup);
        return;
    }
    failErrno("cannot back up", target);
}

std::string phaseText(Journal::Phase p)
{
    return p == Journal::Phase::Install ? "install" : "rollback";
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

void removeQuietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove_all(p, ec);
}

}  // namespace

void syncPath(const fs::path& path)
{
    int fd;
    do {
        // A read-only descriptor is enough for fsync and also works for folders, which
        // closeJournal and writeJournal sync through this function.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) failErrno("cannot open", path);
    const int rc = ::fsync(fd);
    // close may change errno, and failErrno builds its message from it, so the value left by fsync
    // is kept.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (rc != 0) failErrno("cannot sync", path);
}

void writeJournal(const fs::path& clientFolder, const Journal& journal, const StepHook& hook)
{
    std::string text = std::string(Magic) + "\n";
    text += "phase " + phaseText(journal.phase) + "\n";
    text += "version " + std::to_string(journal.version) + "\n";
    for (const auto& f : journal.createdFolders) text += "folder " + f + "\n";
    // "file 1 data/a" stands for a file that replaces an old one, "file 0 data/b" for one that is
    // new to the client.
    for (const auto& f : journal.files) text += std::string("file ") + (f.hadOld ? "1 " : "0 ") + f.name + "\n";
    text += "end\n";
    step(hook, "journal");
    try {
        platform::writeFileAtomic(clientFolder / JournalFileName, text);
    } catch (const std::exception& e) {
        throw InstallError(std::string("cannot write the installation journal: ") + e.what());
    }
    // Syncing the folder makes the journal's name durable as well, before the caller goes on to
    // change files.
    syncPath(clientFolder);
}

std::optional<Journal> readJournal(const fs::path& clientFolder)
{
    const fs::path file = clientFolder / JournalFileName;
    // No journal is a normal result; one that exists but cannot be read or is incomplete throws
    // instead, so the two are not confused.
    if (!platform::entryExists(file)) return std::nullopt;
    std::string text;
    try {
        text = platform::readFileBytes(file);
    } catch (const std::exception& e) {
        throw InstallError(std::string("cannot read the installation journal: ") + e.what());
    }
    Journal j;
    bool magic = false, phase = false, version = false, end = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;  // a line without its end is not part of it
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (!magic) {
            if (line != Magic) break;
            magic = true;
        } else if (line == "end") {
            end = true;
            break;
        } else if (line == "phase install" || line == "phase rollback") {
            j.phase = line == "phase install" ? Journal::Phase::Install : Journal::Phase::RollBack;
            phase = true;
        } else if (startsWith(line, "version ")) {
            const char* b = line.data() + 8;
            // The number starts after the 8 characters of "version ". Text that is no number, or
            // one too large for the field, leaves version false and the journal is refused below.
            version = std::from_chars(b, line.data() + line.size(), j.version).ec == std::errc();
        } else if (startsWith(line, "folder ") && line.size() > 7) {
            j.createdFolders.push_back(line.substr(7));
        } else if ((startsWith(line, "file 0 ") || startsWith(line, "file 1 ")) && line.size() > 7) {
            // In "file 1 data/a" character 5 is the flag and the name starts at 7. A line without
            // a name falls through to the last branch.
            j.files.push_back({line.substr(7), line[5] == '1'});
        } else {
            // Reading stops before "end" is seen, so one unknown line makes the whole journal
            // count as damaged.
            break;
        }
    }
    if (!magic || !phase || !version || !end) throw InstallError("the installation journal is damaged: " + file.string());
    return j;
}

void rollForward(const fs::path& clientFolder, const Journal& journal, const StepHook& hook)
{
    const fs::path staging = clientFolder / StagingFolderName;
    const fs::path backupRoot = clientFolder / BackupFolderName;
    for (const auto& rel : journal.createdFolders) {
        const fs::path folder = clientFolder / rel;
        if (platform::entryExists(folder)) continue;
        step(hook, "create folder");
        makeFolders(folder);
    }
    for (const auto& f : journal.files) {
        const fs::path staged = staging / f.name;
        if (!platform::entryExists(staged)) continue;  // already in place
        const fs::path target = clientFolder / f.name;
        const fs::path backup = backupRoot / f.name;
        // A backup from an earlier, cut-off run is kept as it is. Only when there is none must the
        // old file still be in place.
        if (f.hadOld && !platform::entryExists(backup)) {
            if (!platform::entryExists(target)) throw InstallError("the file to replace is gone: " + target.string());
            step(hook, "link backup");
            backUp(target, backup);
        }
        makeFolders(target.parent_path());
        step(hook, "rename into place");
        renameOrThrow(staged, target);
    }
}

void rollBack(const fs::path& clientFolder, const Journal& journal, const StepHook& hook)
{
    const fs::path staging = clientFolder / StagingFolderName;
    const fs::path backupRoot = clientFolder / BackupFolderName;
    // With files a and b moved and c still staged, c merely loses its backup name, then b and a
    // get their old files back.
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const fs::path staged = staging / it->name;
        const fs::path target = clientFolder / it->name;
        const fs::path backup = backupRoot / it->name;
        if (platform::entryExists(staged)) {
            // Never moved: the old file is still in place; a backup name is only a second name.
            if (platform::entryExists(backup)) {
                step(hook, "drop backup");
                if (::unlink(backup.c_str()) != 0) failErrno("cannot remove", backup);
            }
            continue;
        }
        if (it->hadOld) {
            if (!platform::entryExists(backup)) continue;  // put back already
            step(hook, "rename back");
            renameOrThrow(backup, target);
        } else if (platform::entryExists(target)) {
            // The staged copy is gone and there was no old file, so what stands here is the new
            // file.
            step(hook, "remove new file");
            if (::unlink(target.c_str()) != 0) failErrno("cannot remove", target);
        }
    }
    // With data listed before data/maps, the inner folder goes first and leaves the outer one
    // empty, so that it can go too.
    for (auto it = journal.createdFolders.rbegin(); it != journal.createdFolders.rend(); ++it) {
        std::error_code ec;
        fs::remove(clientFolder / *it, ec);  // only when empty
    }
    // Every old file is back in place: the backup holds nothing but its folders now.
    removeQuietly(backupRoot);
}

void closeJournal(const fs::path& clientFolder, const Journal& journal, const StepHook& hook)
{
    // Renames are in the folders' entries: sync them before the journal goes.
    std::set<fs::path> folders{clientFolder};
    // The set holds each folder once, however many files it received.
    for (const auto& f : journal.files) folders.insert((clientFolder / f.name).parent_path());
    for (const auto& f : folders)
        if (platform::entryExists(f)) syncPath(f);
    step(hook, "remove journal");
    const fs::path file = clientFolder / JournalFileName;
    // This is the turning point: until the journal is gone a later start repeats the work,
    // afterwards the working folders are mere leftovers. A journal already missing counts as
    // removed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) failErrno("cannot remove", file);
    syncPath(clientFolder);
    step(hook, "remove working folders");
    discardWorkingFolders(clientFolder);
}

void discardWorkingFolders(const fs::path& clientFolder)
{
    removeQuietly(clientFolder / StagingFolderName);
    const fs::path backup = clientFolder / BackupFolderName;
    if (!platform::entryExists(backup)) return;
    const fs::path trash = clientFolder / TrashFolderName;
    // rename cannot replace a folder that has contents, so old trash goes first. Renaming the
    // backup is quick whatever its size and leaves the slow deletion to emptyTrash; if it fails,
    // the backup is deleted on the spot.
    if (platform::entryExists(trash)) removeQuietly(trash);
    if (::rename(backup.c_str(), trash.c_str()) != 0) removeQuietly(backup);
}

void emptyTrash(const fs::path& clientFolder)
{
    removeQuietly(clientFolder / TrashFolderName);
}

Recovery finishInterruptedInstall(const fs::path& clientFolder, const StepHook& hook)
{
    // A damaged journal throws here, before any file or working folder is touched.
    std::optional<Journal> journal = readJournal(clientFolder);
    if (!journal) {
        // Without a journal nothing needs the working folders: an installation never started
        // moving files, or it was complete.
        discardWorkingFolders(clientFolder);
        return Recovery::NothingToDo;
    }
    if (journal->phase == Journal::Phase::Install) {
        try {
            rollForward(clientFolder, *journal, hook);
            closeJournal(clientFolder, *journal, hook);
            return Recovery::Finished;
        } catch (const InstallError&) {
            // The new phase must be on disk before anything is undone. Were the journal still to
            // say "install", a start after a cut-off roll-back would find files missing from
            // staging and take the restored old ones for new.
            journal->phase = Journal::Phase::RollBack;
            writeJournal(clientFolder, *journal, hook);
        }
    }
    // An error from here on goes to the caller; as long as the journal is still there, the next
    // start tries the roll-back again.
    rollBack(clientFolder, *journal, hook);
    closeJournal(clientFolder, *journal, hook);
    return Recovery::RolledBack;
}

}  // namespace updater
