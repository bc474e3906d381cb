#include "updater/install/UpdateInstaller.h"

#include "platform/new_file.h"
#include "updater/install/ClientFolder.h"
#include "updater/install/UpdateManifest.h"
#include "zip/folderzip/FolderZip.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace updater {

namespace {

struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Splits an entry name at "/" and "\"; empty when the name is not acceptable.
std::vector<std::string> nameParts(const std::string& name)
{
    std::vector<std::string> parts;
    if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
    if (name.find('\0') != std::string::npos) return {};
    if (name.size() >= 2 && name[1] == ':') return {};  // drive letter
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) return {};
        } else {
            part += c;
        }
    }
    if (!flush()) return {};
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

void removeQuietly(const fs::path& p)
{
    std::error_code ec;
    fs::remove_all(p, ec);
}

std::string relativeName(const fs::path& file, const fs::path& root)
{
    return fs::relative(file, root).generic_string();
}

}  // namespace

bool isWorkingName(const std::string& topLevelName)
{
    return topLevelName == StagingFolderName || topLevelName == BackupFolderName ||
           topLevelName == JournalFileName || topLevelName == TrashFolderName || topLevelName == ClientLockFileName;
}

bool isClientProgram(const std::string& relativeName)
{
    return relativeName == "Vessoly" || relativeName == "upgrading/upgrading";
}

EntryModes inspectUpdateArchive(const fs::path& archive)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipClose> za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw InstallError("not a readable archive: " + msg);
    }
    EntryModes modes;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) throw InstallError("unreadable entry name");
        const std::string name = raw;
        const auto parts = nameParts(name);
        if (parts.empty()) throw InstallError("refused entry name: " + name);
        if (isWorkingName(parts.front())) throw InstallError("refused entry name: " + name);
        if (name.find_first_of("\r\n") != std::string::npos) throw InstallError("refused entry name");

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        std::optional<unsigned> mode;
        if (zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            const unsigned unixMode = attributes >> 16;
            if (S_ISLNK(unixMode)) throw InstallError("refused link entry: " + name);
            if (unixMode & 0777) mode = unixMode & 0777;
        }
        const bool isFolder = name.back() == '/' || name.back() == '\\';
        if (!isFolder && joinParts(parts) != ManifestEntryName) modes[joinParts(parts)] = mode;
    }
    return modes;
}

namespace {

// Starts the write-out of every staged file at once, then waits for each: one pass of fsync
// calls would wait for the files one after another.
void syncStaged(const fs::path& staging, const std::vector<std::string>& files, const std::vector<std::string>& folders)
{
    for (const auto& rel : files) {
        const int fd = ::open((staging / rel).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // syncPath below reports it
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
    for (const auto& rel : files) syncPath(staging / rel);
    for (const auto& rel : folders) syncPath(staging / rel);
    syncPath(staging);
}

// Each folder of rel (relative to the client folder) that exists must be a folder of the
// client folder itself: a link is never followed, so an entry whose path passes through one is
// refused, wherever the link points.
void checkFoldersOnTheWay(const fs::path& clientFolder, const fs::path& rel)
{
    fs::path folder = clientFolder;
    for (const auto& part : rel) {
        folder /= part;
        std::error_code ec;
        const auto type = fs::symlink_status(folder, ec).type();
        if (type == fs::file_type::not_found) return;  // created by the installation, below too
        if (type == fs::file_type::symlink)
            throw InstallError("an entry passes through a link in the client folder: " + folder.string());
        if (type != fs::file_type::directory)
            throw InstallError("a file stands where a folder is needed: " + folder.string());
    }
}

// Folders the files need that the client folder lacks, outermost first.
std::vector<std::string> foldersToCreate(const fs::path& clientFolder, const std::vector<std::string>& files,
                                         const std::vector<std::string>& folders)
{
    std::set<std::string> missing;
    auto consider = [&](const fs::path& rel) {
        for (fs::path f = rel; !f.empty(); f = f.parent_path()) {
            if (platform::entryExists(clientFolder / f)) break;
            missing.insert(f.generic_string());
        }
    };
    for (const auto& rel : folders) consider(rel);
    for (const auto& rel : files) consider(fs::path(rel).parent_path());
    std::vector<std::string> out(missing.begin(), missing.end());
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
    });
    return out;
}

}  // namespace

void installUpdate(const fs::path& archive, const fs::path& clientFolderGiven, const InstallHooks& hooks, int version)
{
    fs::path clientFolder = clientFolderGiven.lexically_normal();
    if (!clientFolder.has_filename() && clientFolder.has_parent_path()) clientFolder = clientFolder.parent_path();

    // An installation that was cut off is finished (or undone) first: its backup may be the only
    // copy of the old files.
    if (readJournal(clientFolder)) finishInterruptedInstall(clientFolder, hooks.step);

    const EntryModes modes = inspectUpdateArchive(archive);
    const fs::path staging = clientFolder / StagingFolderName;
    // No journal: nothing needs what an earlier attempt left.
    discardWorkingFolders(clientFolder);
    emptyTrash(clientFolder);
    struct StagingCleanup {
        fs::path path;
        bool keep = false;
        ~StagingCleanup()
        {
            if (!keep) removeQuietly(path);
        }
    } cleanup{staging};

    try {
        fs::create_directories(staging);
        ExtractZipFile(archive, staging);
    } catch (const std::exception& e) {
        throw InstallError(std::string("unpacking failed: ") + e.what());
    }
    {
        std::error_code ec;
        fs::remove(staging / ManifestEntryName, ec);
    }

    // What was unpacked: regular files and folders only.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
            const auto type = it->symlink_status().type();
            if (type == fs::file_type::directory) {
                folders.push_back(relativeName(it->path(), staging));
                continue;
            }
            if (type != fs::file_type::regular) throw InstallError("unexpected entry " + it->path().string());
            files.push_back(relativeName(it->path(), staging));
        }
        if (ec) throw InstallError("cannot read the staging folder: " + ec.message());
    }
    // The programs go last, so that a client whose program is already new has all its files.
    std::sort(files.begin(), files.end());
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return !isClientProgram(a) && isClientProgram(b);
    });

    // Check that every file can take its place before anything moves.
    for (const auto& rel : files) {
        const fs::path relPath(rel);
        checkFoldersOnTheWay(clientFolder, relPath.parent_path());
        std::error_code ec;
        if (fs::symlink_status(clientFolder / relPath, ec).type() == fs::file_type::directory)
            throw InstallError("a folder stands where a file is needed: " + (clientFolder / relPath).string());
    }
    for (const auto& rel : folders) checkFoldersOnTheWay(clientFolder, rel);

    Journal journal;
    journal.version = version;
    journal.createdFolders = foldersToCreate(clientFolder, files, folders);
    try {
        for (const auto& rel : files) {
            const fs::path source = staging / rel;
            const fs::path target = clientFolder / rel;
            // Permissions: the archive's (the unpacked file was created with them, through the
            // creation mask), else those of the file replaced, else as unpacked.
            std::optional<fs::perms> perms;
            if (auto m = modes.find(rel); m != modes.end() && m->second)
                perms = fs::symlink_status(source).permissions() & fs::perms::mask;
            const bool hadOld = platform::entryExists(target);
            if (hadOld && !perms) {
                std::error_code ec;
                const auto st = fs::symlink_status(target, ec);
                if (!ec && st.type() == fs::file_type::regular) perms = st.permissions() & fs::perms::mask;
            }
            if (perms) fs::permissions(source, *perms & fs::perms::all);
            if (isClientProgram(rel))
                fs::permissions(source, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::add);
            journal.files.push_back({rel, hadOld});
        }
        syncStaged(staging, files, folders);
    } catch (const std::exception& e) {
        throw InstallError(std::string("preparing the files failed: ") + e.what());
    }

    // From here on the journal decides what happens to the working folders.
    cleanup.keep = true;
    writeJournal(clientFolder, journal, hooks.step);

    size_t moved = 0;
    const StepHook step = [&](const char* what) {
        if (hooks.step) hooks.step(what);
        if (hooks.beforeMove && std::string_view(what) == "rename into place") hooks.beforeMove(moved++);
    };
    try {
        rollForward(clientFolder, journal, step);
    } catch (const std::exception& e) {
        std::string reason = std::string("installing failed: ") + e.what();
        try {
            journal.phase = Journal::Phase::RollBack;
            writeJournal(clientFolder, journal, hooks.step);
            rollBack(clientFolder, journal, hooks.step);
            closeJournal(clientFolder, journal, hooks.step);
        } catch (const std::exception& undo) {
            reason += std::string(" (undoing it failed: ") + undo.what() + "; the next start finishes it)";
        }
        throw InstallError(reason);
    }
    try {
        closeJournal(clientFolder, journal, hooks.step);
    } catch (const std::exception&) {
        // Every file is in place; the next start removes the journal.
    }
}

}  // namespace updater
