/*
 * Runs a pack, extract or listing job on an engine object made for that call alone and turns
 * exceptions into a plain failure value.
 */
#include "zip/ZipFolder.h"

#include <memory>

#include "zip/ZipPacker.h"
#include "zip/ZipUtils.h"

namespace zip {

bool ZipOrUnzipFolder(bool unzip, std::int64_t partSize, const std::filesystem::path& zipPath,
                      const std::filesystem::path& folderPath)
{
    try {
        std::string folder = folderPath.string();
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        auto packer = std::make_unique<TZipPacker>();
        packer->DoAll = true;
        // A leading point is no hidden attribute here: such files are part of the folder too.
        packer->IncludeHiddenFiles = true;
        packer->OverwriteMode = Always;
        if (partSize != 0) {
            packer->MultiZipInfo.MultiMode = mmBlocks;
            packer->MultiZipInfo.SaveZipInfoOnFirstDisk = true;
            packer->MultiZipInfo.FirstBlockSize = partSize;
            packer->MultiZipInfo.BlockSize = partSize;
        }
        packer->FilesList.clear();
        packer->SetZipName(zipPath.string());
        if (unzip) {
            packer->SetDestDir(folder);
            packer->UnZip();
            // Extraction that ends without an exception can still have failed entries, so the
            // count decides the result.
            return packer->FailedCount() == 0;
        }
        // The packer turns the name part "*.*" into "*", so names without a point are found too.
        packer->FilesList.push_back(folder + "/*.*");
        YieldProcess();
        packer->Zip();
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<std::vector<std::string>> ZipEntryNames(const std::filesystem::path& zipPath)
{
    try {
        TZipUnpacker reader;
        // The engine asks nobody here: a question (a part missing) is answered with Cancel.
        reader.OnHandleMessage = [](TZipUnpacker&, int, const std::string&, const std::string&, std::uint32_t,
                                    int& reply) { reply = IDCANCEL; };
        reader.SetZipName(zipPath.string());
        std::vector<std::string> names;
        const int count = reader.EntryCount();
        for (int i = 0; i < count; ++i) names.push_back(reader.EntryFileName(i));
        return names;
    } catch (...) {
        // An archive without entries gives an empty vector, so nullopt stands for a failure alone.
        return std::nullopt;
    }
}

}  // namespace zip
