// Archive engine and outside archive library on given files, for benchmarks and for checks by
// other archivers.
#include <charconv>
#include <exception>
#include <iostream>
#include <string>

#include "command_table.h"
#include "zip/ZipPacker.h"
#include "zip/folderzip/FolderZip.h"

namespace bench {

namespace {

// Accepts text only when the number uses up all of it: "12" passes, while "12x" stops at the x and
// is refused. Empty text and values too large for long long come back with an error code, and
// negative numbers are parsed but then refused. value may already have been overwritten when the
// result is false.
bool parseNumber(const std::string& text, long long& value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0;
}

// DIR ZIP PARTMB [--threads N] [--password PASSWORD]; N 0 (the default) is one thread per processor.
int zipPack(const Args& argsIn)
{
    // Options are taken out wherever they stand, and what is left must be exactly the three
    // positional arguments. The handlers return 2 for bad arguments, 1 for an exception and 0 for
    // success.
    Args a;
    long long threads = 0;
    std::string password;
    for (std::size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--password" && i + 1 < argsIn.size()) {
            password = argsIn[++i];
        } else if (argsIn[i] == "--threads") {
            if (i + 1 >= argsIn.size() || !parseNumber(argsIn[i + 1], threads)) {
                std::cerr << "bad thread count\n";
                return 2;
            }
            ++i;
        } else {
            a.push_back(argsIn[i]);
        }
    }
    if (a.size() != 3) return 2;
    long long mb = 0;
    if (!parseNumber(a[2], mb)) {
        std::cerr << "bad part size: " << a[2] << "\n";
        return 2;
    }
    try {
        // The settings of the bid pipeline's packing.
        zip::TZipPacker packer;
        packer.DoAll = true;
        packer.OverwriteMode = zip::Always;
        packer.Threads = static_cast<int>(threads);
        // A part size of 0 leaves the multi-part settings untouched.
        if (mb != 0) {
            packer.MultiZipInfo.MultiMode = zip::mmBlocks;
            packer.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
            // PARTMB counts units of 1048576 bytes, so 5 gives 5242880. The first part gets the
            // same size as the others.
            packer.MultiZipInfo.FirstBlockSize = mb * 1048576;
            packer.MultiZipInfo.BlockSize = mb * 1048576;
        }
        packer.SetZipName(a[1]);
        packer.SetPassword(password);
        std::string dir = a[0];
        if (!dir.empty() && dir.back() == '/') dir.pop_back();
        packer.FilesList.push_back(dir + "/*.*");
        const int n = packer.Zip();
        // The part count is read after Zip has returned, when the archive has been written.
        std::cout << n << " entries, " << packer.NumberOfParts() << " parts\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zip-pack: " << e.what() << "\n";
        return 1;
    }
}

// ZIP DIR [PASSWORD] [--recover]; --recover rebuilds the list from the local headers when the
// archive has no end record.
int zipUnpack(const Args& argsIn)
{
    Args a;
    bool recover = false;
    for (const std::string& arg : argsIn) {
        if (arg == "--recover")
            recover = true;
        else
            a.push_back(arg);
    }
    // With --recover taken out, two arguments mean no password and three mean that the last one is
    // the password.
    if (a.size() != 2 && a.size() != 3) return 2;
    try {
        zip::TZipPacker packer;
        packer.DoAll = true;
        packer.OverwriteMode = zip::Always;
        if (recover) packer.IncompleteZipMode = zip::izAssumeBad;
        packer.SetZipName(a[0]);
        packer.SetDestDir(a[1]);
        // The handlers are set before UnZip runs, as they report on single entries while it works.
        packer.OnBadCRC = [](zip::TZipUnpacker& z, std::uint32_t calc, std::uint32_t stored, int index) {
            std::cerr << "bad CRC: " << z.EntryFileName(index) << "\n";
        };
        // The password is handed over on request instead of through SetPassword as in zipPack. The
        // lambda keeps its own copy, and without a third argument no handler is set at all.
        if (a.size() == 3)
            packer.OnBadPassword = [password = a[2]](zip::TZipUnpacker&, int, std::string& newPassword) {
                newPassword = password;
            };
        packer.OnSkippingFile = [](zip::TZipUnpacker&, zip::TSkipReason reason, const std::string& name, int,
                                   bool&) {
            // A bad password is spelled out; any other reason is printed as its number.
            std::cerr << "skipped (" << (reason == zip::srBadPassword ? "bad password" : "reason " + std::to_string(reason))
                      << "): " << name << "\n";
        };
        const int n = packer.UnZip();
        std::cout << n << " entries extracted\n";
        // Entries can fail without an exception, so the exit status also depends on the failure
        // count.
        return packer.FailedCount() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zip-unpack: " << e.what() << "\n";
        return 1;
    }
}

// The command line takes DIR before ZIP, but ZipDirectoryContents takes the archive first, hence
// the swapped arguments.
int folderzipPack(const Args& a)
{
    if (a.size() != 2) return 2;
    try {
        ZipDirectoryContents(a[1], a[0]);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "folderzip-pack: " << e.what() << "\n";
        return 1;
    }
}

// Here the command line and ExtractZipFile agree on the order, archive first and directory second,
// so nothing is swapped.
int folderzipExtract(const Args& a)
{
    if (a.size() != 2) return 2;
    try {
        ExtractZipFile(a[0], a[1]);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "folderzip-extract: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// Adds one row per command: name, argument text and handler. The handlers are local to this file,
// so other code reaches them only through these rows. The argument text is not used for parsing
// and has to be kept in step with the handlers by hand.
void addZipCommands(std::vector<Command>& table)
{
    table.push_back({"zip-pack", "DIR ZIP PARTMB [--threads N] [--password PASSWORD]", zipPack});
    table.push_back({"zip-unpack", "ZIP DIR [PASSWORD] [--recover]", zipUnpack});
    table.push_back({"folderzip-pack", "DIR ZIP", folderzipPack});
    table.push_back({"folderzip-extract", "ZIP DIR", folderzipExtract});
}

}  // namespace bench
