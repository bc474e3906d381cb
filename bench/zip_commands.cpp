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

int zipPack(const Args& argsIn)
{
    // DIR ZIP PARTMB [--password PASSWORD]
    Args a;
    std::string password;
    for (std::size_t i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] == "--password" && i + 1 < argsIn.size())
            password = argsIn[++i];
        else
            a.push_back(argsIn[i]);
    }
    if (a.size() != 3) return 2;
    long long mb = 0;
    const auto r = std::from_chars(a[2].data(), a[2].data() + a[2].size(), mb);
    if (r.ec != std::errc() || mb < 0) {
        std::cerr << "bad part size: " << a[2] << "\n";
        return 2;
    }
    try {
        // The settings of the bid pipeline's packing.
        zip::TZipPacker packer;
        packer.DoAll = true;
        packer.OverwriteMode = zip::Always;
        if (mb != 0) {
            packer.MultiZipInfo.MultiMode = zip::mmBlocks;
            packer.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
            packer.MultiZipInfo.FirstBlockSize = mb * 1048576;
            packer.MultiZipInfo.BlockSize = mb * 1048576;
        }
        packer.SetZipName(a[1]);
        packer.SetPassword(password);
        std::string dir = a[0];
        if (!dir.empty() && dir.back() == '/') dir.pop_back();
        packer.FilesList.push_back(dir + "/*.*");
        const int n = packer.Zip();
        std::cout << n << " entries, " << packer.NumberOfParts() << " parts\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zip-pack: " << e.what() << "\n";
        return 1;
    }
}

int zipUnpack(const Args& a)
{
    if (a.size() != 2 && a.size() != 3) return 2;
    try {
        zip::TZipPacker packer;
        packer.DoAll = true;
        packer.OverwriteMode = zip::Always;
        packer.SetZipName(a[0]);
        packer.SetDestDir(a[1]);
        packer.OnBadCRC = [](zip::TZipUnpacker& z, std::uint32_t calc, std::uint32_t stored, int index) {
            std::cerr << "bad CRC: " << z.EntryFileName(index) << "\n";
        };
        if (a.size() == 3)
            packer.OnBadPassword = [password = a[2]](zip::TZipUnpacker&, int, std::string& newPassword) {
                newPassword = password;
            };
        packer.OnSkippingFile = [](zip::TZipUnpacker&, zip::TSkipReason reason, const std::string& name, int,
                                   bool&) {
            std::cerr << "skipped (" << (reason == zip::srBadPassword ? "bad password" : "reason " + std::to_string(reason))
                      << "): " << name << "\n";
        };
        const int n = packer.UnZip();
        std::cout << n << " entries extracted\n";
        return packer.FailedCount() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zip-unpack: " << e.what() << "\n";
        return 1;
    }
}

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

void addZipCommands(std::vector<Command>& table)
{
    table.push_back({"zip-pack", "DIR ZIP PARTMB [--password PASSWORD]", zipPack});
    table.push_back({"zip-unpack", "ZIP DIR [PASSWORD]", zipUnpack});
    table.push_back({"folderzip-pack", "DIR ZIP", folderzipPack});
    table.push_back({"folderzip-extract", "ZIP DIR", folderzipExtract});
}

}  // namespace bench
