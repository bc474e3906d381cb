#pragma once
// The client-login service calls the login window makes, through the data module's SOAP clients.
#include <string>

// Points both SOAP clients at the services under the server address, as typed.
void SetLoginServiceAddresses(const std::string& address);
// The service answers, with the busy cursor shown meanwhile; a failed call throws with a message.
std::string CallVerification(const std::string& address);
std::string CallFindPassWord(const std::string& userName, const std::string& password, const std::string& arg2,
                             const std::string& version, const std::string& arg4);
std::string CallFindCaNo(const std::string& encodedSerial, const std::string& arg1, const std::string& version,
                         const std::string& arg3);
