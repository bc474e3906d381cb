#pragma once
// The data module: the values every window shares for the whole run, the two
// SOAP clients, and the log writer.
#include "platform/soap/http_rio.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

class TDM {
public:
    // Values as at creation: texts empty, integers 0, flag false. The owner then calls
    // DataModuleCreate, whose failure (a template that cannot be written) it reports.
    TDM() = default;
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Empties the user id, takes the program folder, makes "data" and writes the template.
    void DataModuleCreate();

    // Appends "YYYY-MM-DD HH:MM:SSZZZ---text" to log/yyyymm/YYYYMMDD.txt; never fails towards the caller.
    void WriteLog(const std::string& text);

    // The SOAP clients: HTTPRIO1 of the tender-file service (GetITenderFileWs), HTTPRIO2
    // of the client-login service (GetIClientLoginService). The login window sets their
    // addresses before the first call.
    platform::soap::THTTPRIO HTTPRIO1;
    platform::soap::THTTPRIO HTTPRIO2;

    // Shared values, in the order of the original module. Written on the UI thread only.
    std::string UserId;
    std::string ProjectTitle;
    std::string PackageId;
    std::filesystem::path BidStorePath;
    std::filesystem::path ProjectFolder;
    bool AutoDeleteOldBids = false;
    std::string UserDisplayName;
    std::string OrgName;
    std::filesystem::path InitDatasetPath;
    std::string PackageNo;
    std::filesystem::path ExportFolder;
    std::string MacAddress;
    std::string CpuId;
    std::string ServerDate;
    std::string EncryptModeSetting;
    std::string HrptServiceVersion;
    std::string CaFactoryCheckEnable;
    std::string CaFactoryTipsType;
    std::string CaFactoryTipsTitle;
    std::string CaFactoryIndentCodes;
    std::string RequestMethod;
    std::string AccessToken;
    int32_t TotalSize = 0;
    int32_t SingleSize = 0;
    int32_t SubSize = 0;
    std::string OfferPdfName;

    // Values the local page server's threads read too: guarded by one lock.
    std::filesystem::path AppDir() const;
    void SetAppDir(const std::filesystem::path& dir);
    std::string FileKey() const;
    void SetFileKey(const std::string& key);
    std::string CurrentStep() const;
    void SetCurrentStep(const std::string& step);
    std::string EncryptedFlag() const;
    void SetEncryptedFlag(const std::string& flag);

private:
    mutable std::mutex sharedMutex_;
    std::filesystem::path appDir_;
    std::string fileKey_;
    std::string currentStep_;
    std::string encryptedFlag_;
    std::mutex logMutex_;
};

// The one data module of the run; null before it is created and after it is freed.
extern TDM* DM;

// The bytes of the offer-item table template "initdataset.xml".
const std::string& InitDatasetTemplate();
