/*
 * Unpacks an update archive beside the client's files and swaps the new files in one at a time,
 * keeping what they replace until the end. installUpdate first has inspectUpdateArchive go through
 * the entry list, so a refused name or link stops the work before anything is written. The
 * unpacked tree is then compared with the client folder, and moving starts after that check has
 * passed. Every move is noted in a Move record and every new folder in a list; when a step throws,
 * rollBack walks both backwards.
 */
#include "updater/UpdateInstaller.h"

#include "zip/folderzip/FolderZip.h"

#include <zip.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace updater {

namespace {

// zip_discard lets go of the archive without writing anything back, which fits a handle that is
// only read from.
struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Splits an entry name at "/" and "\"; empty when the name is not acceptable.
std::vector<std::string> nameParts(const std::string& name)
{
    // "data\maps/./a" gives data, maps, a: empty parts and "." drop out, while a single ".."
    // anywhere refuses the whole name. A name such as "./" leaves no parts and so counts as
    // refused too.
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
    // The last part has no separator after it, so it is checked here; this is what catches
    // "data/..".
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

bool existsNoFollow(const fs::path& p)
{
    std::error_code ec;
    // Looks at the entry itself, so a link whose target is gone still counts as present, where
    // fs::exists would report nothing.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string relativeName(const fs::path& file, const fs::path& root)
{
    // The "/"-separated form is needed because the result is compared with the keys of EntryModes
    // and the names in isClientProgram.
    return fs::relative(file, root).generic_string();
}

// One file's change, kept for the roll-back. A record with a backup and installed still false
// means the old file was set aside but the new one had not arrived.
struct Move {
    fs::path target;
    fs::path backup;  // empty: nothing was there before
    bool installed = false;
};

// Puts everything back; returns false when some file could not be restored.
bool rollBack(std::vector<Move>& moves, const std::vector<fs::path>& createdFolders)
{
    // A failure is remembered but does not end the loop, so the remaining files are still put
    // back.
    bool whole = true;
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        std::error_code ec;
        if (it->installed) {
            fs::remove(it->target, ec);
            if (ec) whole = false;
        }
        if (!it->backup.empty()) {
            ec.clear();
            fs::rename(it->backup, it->target, ec);
            if (ec) whole = false;
        }
    }
    for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) {
        std::error_code ec;
        fs::remove(*it, ec);  // only when empty
    }
    return whole;
}

// The process's file-creation mask, which recorded modes pass through as with any new file.
unsigned creationMask()
{
    // umask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return unsigned(mask);
}

}  // namespace

bool isClientProgram(const std::string& relativeName)
{
    // Decides both which files are moved last and which get execute permission whatever the
    // archive records.
    return relativeName == "Vessoly" || relativeName == "upgrading/upgrading";
}

EntryModes inspectUpdateArchive(const fs::path& archive)
{
    int err = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers while opening, so an inconsistent
    // archive fails here and not halfway through unpacking.
    std::unique_ptr<zip_t, ZipClose> za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        // The text belongs to ze, so it is copied before zip_error_fini releases it.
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
        // Comparing the first part is enough, as the working folders lie directly in the client
        // folder; "data/.update-backup" is accepted.
        if (parts.front() == StagingFolderName || parts.front() == BackupFolderName)
            throw InstallError("refused entry name: " + name);

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        std::optional<unsigned> mode;
        if (zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // The Unix mode sits in the upper 16 bits: 0x81ED0000 gives octal 100755, a regular
            // file with permissions 0755. Without permission bits the mode stays empty and
            // installUpdate chooses another source.
            const unsigned unixMode = attributes >> 16;
            if (S_ISLNK(unixMode)) throw InstallError("refused link entry: " + name);
            if (unixMode & 0777) mode = unixMode & 0777;
        }
        const bool isFolder = name.back() == '/' || name.back() == '\\';
        // The key is the cleaned name, so "data\a" is stored as "data/a"; of two entries with the
        // same cleaned name the later mode counts.
        if (!isFolder) modes[joinParts(parts)] = mode;
    }
    return modes;
}

void installUpdate(const fs::path& archive, const fs::path& clientFolderGiven, const InstallHooks& hooks)
{
    fs::path clientFolder = clientFolderGiven.lexically_normal();
    // "/opt/client/" has no last name and becomes "/opt/client", the form on which all paths below
    // are built.
    if (!clientFolder.has_filename() && clientFolder.has_parent_path()) clientFolder = clientFolder.parent_path();
    const EntryModes modes = inspectUpdateArchive(archive);

    const fs::path staging = clientFolder / StagingFolderName;
    const fs::path backupRoot = clientFolder / BackupFolderName;
    // Files left here by an earlier run would otherwise be picked up by the walk below and
    // installed.
    removeQuietly(staging);
    removeQuietly(backupRoot);
    struct StagingCleanup {
        fs::path path;
        ~StagingCleanup() { removeQuietly(path); }
    } cleanup{staging};

    try {
        fs::create_directories(staging);
        ExtractZipFile(archive, staging);
    } catch (const std::exception& e) {
        throw InstallError(std::string("unpacking failed: ") + e.what());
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
        // An error also ends the loop, so without this test a partial list of files would pass for
        // the whole archive.
        if (ec) throw InstallError("cannot read the staging folder: " + ec.message());
    }
    // The programs go last, so that a client whose program is already new has all its files.
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // The stable sort keeps the order otherwise: Vessoly, data/a, data/b becomes data/a,
        // data/b, Vessoly.
        return !isClientProgram(a) && isClientProgram(b);
    });

    // Check that every file can take its place before anything moves.
    for (const auto& rel : files) {
        fs::path folder = clientFolder;
        const fs::path relPath(rel);
        // Stops before the last part: for "data/maps/a" it looks at data and data/maps. fs::status
        // follows links, so a link to a folder serves as a folder.
        for (auto it = relPath.begin(); std::next(it) != relPath.end(); ++it) {
            folder /= *it;
            std::error_code ec;
            const auto st = fs::status(folder, ec);
            if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::directory)
                throw InstallError("a file stands where a folder is needed: " + folder.string());
        }
        std::error_code ec;
        if (fs::symlink_status(clientFolder / relPath, ec).type() == fs::file_type::directory)
            throw InstallError("a folder stands where a file is needed: " + (clientFolder / relPath).string());
    }

    for (const auto& rel : folders) {
        std::error_code ec;
        const auto st = fs::status(clientFolder / rel, ec);
        if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::directory)
            throw InstallError("a file stands where a folder is needed: " + (clientFolder / rel).string());
    }

    // Both lists stand outside the try block so that the handler can pass them to rollBack.
    std::vector<Move> moves;
    std::vector<fs::path> createdFolders;
    try {
        // Folders of the archive, empty ones included (outer ones come first in the walk).
        for (const auto& rel : folders) {
            const fs::path folder = clientFolder / rel;
            // Folders that were there before stay out of createdFolders, so the roll-back does not
            // try to remove them.
            if (existsNoFollow(folder)) continue;
            fs::create_directory(folder);
            createdFolders.push_back(folder);
        }
        for (size_t n = 0; n < files.size(); ++n) {
            const auto& rel = files[n];
            // Runs before anything is done for this file: a hook that throws at n = 2 leaves
            // exactly files 0 and 1 to be undone.
            if (hooks.beforeMove) hooks.beforeMove(n);
            const fs::path source = staging / rel;
            const fs::path target = clientFolder / rel;

            // Notes the missing folders from the inside out and stops at the first one that exists
            // or at the client folder.
            for (fs::path folder = target.parent_path();
                 folder.native().size() > clientFolder.native().size(); folder = folder.parent_path()) {
                if (existsNoFollow(folder)) break;
                createdFolders.push_back(folder);
            }
            // Created outermost first, so that the roll-back removes innermost first.
            std::sort(createdFolders.begin(), createdFolders.end(),
                      [](const fs::path& a, const fs::path& b) { return a.native().size() < b.native().size(); });
            fs::create_directories(target.parent_path());

            // Permissions: the archive's, else those of the file replaced, else as unpacked.
            std::optional<fs::perms> perms;
            // A recorded 0775 under a mask of 022 becomes 0755.
            if (auto m = modes.find(rel); m != modes.end() && m->second)
                perms = fs::perms(*m->second & ~creationMask());
            Move move{target, {}, false};
            if (existsNoFollow(target)) {
                std::error_code ec;
                const auto st = fs::status(target, ec);
                if (!perms && !ec && st.type() == fs::file_type::regular) perms = st.permissions() & fs::perms::mask;
                move.backup = backupRoot / rel;
                fs::create_directories(move.backup.parent_path());
                fs::rename(target, move.backup);
            }
            // Recorded between the two renames: if a later step for this file throws, rollBack
            // already knows the backup and puts it back.
            moves.push_back(move);
            // Set while the file is still in staging, so it appears under the client's name with
            // its final permissions.
            if (perms) fs::permissions(source, *perms & fs::perms::all);
            if (isClientProgram(rel))
                fs::permissions(source, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                fs::perm_options::add);
            fs::rename(source, target);
            moves.back().installed = true;
        }
    } catch (const std::exception& e) {
        // The backup folder goes only when everything is back; otherwise it may hold the sole copy
        // of an old file, and the message tells where.
        const bool whole = rollBack(moves, createdFolders);
        if (whole) removeQuietly(backupRoot);
        throw InstallError(std::string("installing failed: ") + e.what() +
                           (whole ? "" : " (some files remain in " + backupRoot.string() + ")"));
    }
    removeQuietly(backupRoot);
}

}  // namespace updater
