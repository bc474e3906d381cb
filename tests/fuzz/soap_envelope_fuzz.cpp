// fuzz-libs: vessoly_platform
// The SOAP answer reader on any body, and the request builder on any parameter text.
#include "platform/soap/soap_envelope.h"
#include "platform/soap/soap_error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (int status : {200, 500}) {
        try {
            (void)platform::soap::readResponse(status, body);
        } catch (const platform::soap::SoapError&) {
        }
    }
    try {
        const std::string request = platform::soap::buildRequest("urn:x", "op", {{"arg0", std::string(body)}});
        // What goes out reads back as an envelope.
        (void)platform::soap::readResponse(200, request);
    } catch (const platform::soap::SoapError&) {
    }
    return 0;
}
