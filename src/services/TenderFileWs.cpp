/*
 * Implements the tender-file interface as a thin layer over a SOAP client. Each method pairs its
 * arguments with parameter names and hands them to one private helper, which calls the client with
 * the shared service description and returns the text it gets. The endpoint is only built here as
 * a string; nothing in this code sets it on the client, so that is left to whoever owns the
 * client.
 */
#include "services/TenderFileWs.h"

using platform::soap::Params;

const platform::soap::ServiceInfo& TenderFileWsInfo()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and the calls of every client share it.
    static const platform::soap::ServiceInfo info{"ITenderFileWs", VESSOLY_NS_TENDERFILE, "UTF-8", ""};
    return info;
}

std::string TenderFileWsEndpoint(const std::string& serverAddress)
{
    // Plain joining: an address that ends in a slash gives two slashes in a row.
    return serverAddress + "/services/tenderFile?wsdl";
}

namespace {

class TenderFileWsClient final : public ITenderFileWs {
public:
    explicit TenderFileWsClient(platform::soap::THTTPRIO& rio) : rio_(rio) {}

    std::string getResponse(const std::string& bidforId, const std::string& requestId) override
    {
        // The operation and parameter names are string literals that the compiler does not check,
        // so a misspelt one would show only when the call is made.
        return call("getResponse", {{"bidforId", bidforId}, {"requestId", requestId}});
    }
    std::string getTenderList(const std::string& supplierOrgId, const std::string& token) override
    {
        return call("getTenderList", {{"supplierOrgId", supplierOrgId}, {"token", token}});
    }
    std::string deleteResponse(const std::string& bidforId, const std::string& requestId) override
    {
        return call("deleteResponse", {{"bidforId", bidforId}, {"requestId", requestId}});
    }
    std::string saveResponse(const std::string& bidforId, const std::string& requestId,
                             const std::string& content) override
    {
        return call("saveResponse", {{"bidforId", bidforId}, {"requestId", requestId}, {"content", content}});
    }
    std::string getAllRequests(const std::string& packageId, const std::string& supplierOrgId,
                               const std::string& updateVersion) override
    {
        return call("getAllRequests",
                    {{"packageId", packageId}, {"supplierOrgId", supplierOrgId}, {"updateVersion", updateVersion}});
    }
    std::string getResponseTree(const std::string& packageId, const std::string& supplierOrgId,
                                const std::string& updateVersion, const std::string& token) override
    {
        return call("getResponseTree", {{"packageId", packageId},
                                        {"supplierOrgId", supplierOrgId},
                                        {"updateVersion", updateVersion},
                                        {"token", token}});
    }
    std::string getAllRequestsV2(const std::string& packageId, const std::string& supplierOrgId) override
    {
        return call("getAllRequestsV2", {{"packageId", packageId}, {"supplierOrgId", supplierOrgId}});
    }
    // The one operation without parameters; it passes an empty list.
    std::string getServerDate() override { return call("getServerDate", {}); }
    std::string queryQrCode(const std::string& packageId, const std::string& supplierOrgId,
                            const std::string& md5) override
    {
        return call("queryQrCode", {{"packageId", packageId}, {"supplierOrgId", supplierOrgId}, {"md5", md5}});
    }
    std::string getOfferData(const std::string& packageId, const std::string& supplierOrgId) override
    {
        return call("getOfferData", {{"packageId", packageId}, {"supplierOrgId", supplierOrgId}});
    }
    std::string saveOfferContent(const std::string& bidforId, const std::string& offerContent) override
    {
        return call("saveOfferContent", {{"bidforId", bidforId}, {"offerContent", offerContent}});
    }
    std::string saveAllResponses(const std::string& bidforId, const std::string& saveContent) override
    {
        return call("saveAllResponses", {{"bidforId", bidforId}, {"saveContent", saveContent}});
    }

private:
    // The single way out to the client for all operations, so a change to how calls are made
    // belongs here. Nothing is caught: an exception from the client would reach the caller of the
    // interface method.
    std::string call(const char* operation, const Params& params)
    {
        return rio_.Call(TenderFileWsInfo(), operation, params);
    }
    // A reference, not owned: several of these objects may share one client, and destroying one
    // leaves the client alone.
    platform::soap::THTTPRIO& rio_;
};

}  // namespace

std::unique_ptr<ITenderFileWs> GetITenderFileWs(platform::soap::THTTPRIO& rio)
{
    return std::make_unique<TenderFileWsClient>(rio);
}
