#include "shell/LoginServices.h"

#include "platform/busy_cursor.h"
#include "services/ClientLoginService.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"

void SetLoginServiceAddresses(const std::string& address)
{
    DM->HTTPRIO2.SetURL(ClientLoginServiceEndpoint(address));
    DM->HTTPRIO1.SetURL(TenderFileWsEndpoint(address));
}

std::string CallVerification(const std::string& address)
{
    const platform::BusyCursor busy;
    return GetIClientLoginService(DM->HTTPRIO2)->verification(address);
}

std::string CallFindPassWord(const std::string& userName, const std::string& password, const std::string& arg2,
                             const std::string& version, const std::string& arg4)
{
    const platform::BusyCursor busy;
    return GetIClientLoginService(DM->HTTPRIO2)->findPassWord(userName, password, arg2, version, arg4);
}

std::string CallFindCaNo(const std::string& encodedSerial, const std::string& arg1, const std::string& version,
                         const std::string& arg3)
{
    const platform::BusyCursor busy;
    return GetIClientLoginService(DM->HTTPRIO2)->findCaNo(encodedSerial, arg1, version, arg3);
}
