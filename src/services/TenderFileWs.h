#pragma once
// The tender-file service of the platform: projects, response trees, server date, QR code.
// Every result is the server's text (a JSON text except getServerDate and queryQrCode).
#include "platform/soap/http_rio.h"

#include <memory>
#include <string>

class ITenderFileWs {
public:
    virtual ~ITenderFileWs() = default;
    virtual std::string getResponse(const std::string& bidforId, const std::string& requestId) = 0;
    virtual std::string getTenderList(const std::string& supplierOrgId, const std::string& token) = 0;
    virtual std::string deleteResponse(const std::string& bidforId, const std::string& requestId) = 0;
    virtual std::string saveResponse(const std::string& bidforId, const std::string& requestId,
                                     const std::string& content) = 0;
    virtual std::string getAllRequests(const std::string& packageId, const std::string& supplierOrgId,
                                       const std::string& updateVersion) = 0;
    virtual std::string getResponseTree(const std::string& packageId, const std::string& supplierOrgId,
                                        const std::string& updateVersion, const std::string& token) = 0;
    virtual std::string getAllRequestsV2(const std::string& packageId, const std::string& supplierOrgId) = 0;
    virtual std::string getServerDate() = 0;
    virtual std::string queryQrCode(const std::string& packageId, const std::string& supplierOrgId,
                                    const std::string& md5) = 0;
    virtual std::string getOfferData(const std::string& packageId, const std::string& supplierOrgId) = 0;
    virtual std::string saveOfferContent(const std::string& bidforId, const std::string& offerContent) = 0;
    virtual std::string saveAllResponses(const std::string& bidforId, const std::string& saveContent) = 0;
};

// Namespace, encoding and SOAP action the interface is registered with.
const platform::soap::ServiceInfo& TenderFileWsInfo();

// The endpoint of the service for a server address, used as typed.
std::string TenderFileWsEndpoint(const std::string& serverAddress);

// The interface over a SOAP client (normally DM->HTTPRIO1); the client must outlive it.
std::unique_ptr<ITenderFileWs> GetITenderFileWs(platform::soap::THTTPRIO& rio);
