// fuzz-libs: vessoly_zip
// The archive reader: the central directory of any archive, and the extraction of its
// entries into a scratch folder.
#include "zip/ZipUnpacker.h"

#include "fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto archive = fuzzScratchFolder("zip-fuzz-") / "in.zip";
    const auto target = fuzzScratchFolder("zip-fuzz-") / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    std::filesystem::remove_all(target, ec);
    std::filesystem::create_directories(target);
    try {
        zip::TZipUnpacker u;
        u.DoProcessMessages = false;
        u.IncompleteZipMode = zip::izAssumeBad;
        u.OverwriteMode = zip::Always;
        u.RecreateDirs = true;
        // No boxes: every question is answered "no" or "cancel".
        u.OnHandleMessage = [](zip::TZipUnpacker&, int, const std::string&, const std::string&, std::uint32_t flags,
                               int& ret) { ret = (flags & zip::MB_YESNO) ? zip::IDNO : zip::IDCANCEL; };
        u.OnGetNextDisk = [](zip::TZipUnpacker&, int, std::string& name) { name.clear(); };
        u.SetZipName(archive.string());
        const int n = u.EntryCount();
        for (int i = 0; i < n; ++i) {
            (void)u.EntryFileName(i);
            (void)u.EntryComment(i);
            (void)u.Entry(i).UncompressedSize();
        }
        (void)u.ArchiveComment();
        // What an entry writes is bounded by its data in the input (deflate expands at most
        // about a thousandfold), whatever size it declares.
        if (n > 0 && n < 64) {
            u.SetDestDir(target.string());
            u.DoAll = true;
            (void)u.UnZip();
        }
    } catch (const std::exception&) {
    }
    std::filesystem::remove_all(target, ec);
    return 0;
}
