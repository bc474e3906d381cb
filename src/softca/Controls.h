#pragma once
// The software CA device as the four vendors' controls.
//
// Position texts of its viewers:
//   "BJCA", "FJCA": "PPPPP-OOOOOOO", the page from 1 and the offset from the page top in
//                   hundredths of a point, both zero-padded: later places sort after earlier ones.
//   "FJCA_KT":      "P,OOOOOOO", the page from 0 and the distance above the page bottom in
//                   hundredths of a point, zero-padded: on one page a later place sorts before.
//   "HRPT":         the page number from 1.
//
// Phone scan (HRPT): the QR picture stands for the phone; after it is written, the simulated
// phone answers for the scanned transaction after VESSOLY_SOFTCA_PHONE_DELAY_MS (default 800)
// milliseconds: VESSOLY_SOFTCA_PHONE "approve" (default, when a cloud token is configured),
// "deny", or "ignore" (no answer). The phone's key is the cloud token's (see Token.h).
#include "seal/VendorControls.h"

#include <memory>

namespace softca {

class SoftFactory : public seal::VendorFactory {
public:
    seal::BjcaControls createBjca() override;
    seal::KtControls createKt() override;
    seal::FjcaControls createFjca() override;
    seal::HrptControls createHrpt() override;
};

// Makes the device the controls of every seal frame.
void installAsVendorControls();

// The service version the HRPT certificate service reports (VESSOLY_SOFTCA_SERVICE_VERSION overrides).
std::string serviceVersion();

}  // namespace softca
