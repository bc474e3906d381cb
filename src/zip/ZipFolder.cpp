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
            return packer->FailedCount() == 0;
        }
        packer->FilesList.push_back(folder + "/*.*");
        YieldProcess();
        packer->Zip();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zip
