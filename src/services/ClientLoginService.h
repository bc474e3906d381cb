#pragma once
// The client-login service of the platform: server check and login. Results are JSON texts.
#include "platform/soap/http_rio.h"

#include <memory>
#include <string>

class IClientLoginService {
public:
    virtual ~IClientLoginService() = default;
    // arg0 user name, arg1 password, arg2 "1", arg3 client version, arg4 "zkw".
    virtual std::string findPassWord(const std::string& arg0, const std::string& arg1, const std::string& arg2,
                                     const std::string& arg3, const std::string& arg4) = 0;
    // arg0 the server address.
    virtual std::string verification(const std::string& arg0) = 0;
    // arg0 the encrypted, Base64-encoded key serial, arg1 "1", arg2 client version, arg3 "zkw".
    virtual std::string findCaNo(const std::string& arg0, const std::string& arg1, const std::string& arg2,
                                 const std::string& arg3) = 0;
};

// Namespace, encoding and SOAP action the interface is registered with.
const platform::soap::ServiceInfo& ClientLoginServiceInfo();

// The endpoint of the service for a server address, used as typed.
std::string ClientLoginServiceEndpoint(const std::string& serverAddress);

// The interface over a SOAP client (normally DM->HTTPRIO2); the client must outlive it.
std::unique_ptr<IClientLoginService> GetIClientLoginService(platform::soap::THTTPRIO& rio);
