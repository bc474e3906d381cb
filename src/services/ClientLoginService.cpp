#include "services/ClientLoginService.h"

const platform::soap::ServiceInfo& ClientLoginServiceInfo()
{
    static const platform::soap::ServiceInfo info{"IClientLoginService", VESSOLY_NS_CLIENTLOGIN, "UTF-8", ""};
    return info;
}

std::string ClientLoginServiceEndpoint(const std::string& serverAddress)
{
    return serverAddress + "/services/clientLoginService?wsdl";
}

namespace {

class ClientLoginServiceClient final : public IClientLoginService {
public:
    explicit ClientLoginServiceClient(platform::soap::THTTPRIO& rio) : rio_(rio) {}

    std::string findPassWord(const std::string& arg0, const std::string& arg1, const std::string& arg2,
                             const std::string& arg3, const std::string& arg4) override
    {
        return rio_.Call(ClientLoginServiceInfo(), "findPassWord",
                         {{"arg0", arg0}, {"arg1", arg1}, {"arg2", arg2}, {"arg3", arg3}, {"arg4", arg4}});
    }
    std::string verification(const std::string& arg0) override
    {
        return rio_.Call(ClientLoginServiceInfo(), "verification", {{"arg0", arg0}});
    }
    std::string findCaNo(const std::string& arg0, const std::string& arg1, const std::string& arg2,
                         const std::string& arg3) override
    {
        return rio_.Call(ClientLoginServiceInfo(), "findCaNo",
                         {{"arg0", arg0}, {"arg1", arg1}, {"arg2", arg2}, {"arg3", arg3}});
    }

private:
    platform::soap::THTTPRIO& rio_;
};

}  // namespace

std::unique_ptr<IClientLoginService> GetIClientLoginService(platform::soap::THTTPRIO& rio)
{
    return std::make_unique<ClientLoginServiceClient>(rio);
}
