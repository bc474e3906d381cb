#pragma once
// The QR picture the platform hands out for an offer digest: a JPEG drawn from the
// digest (a stand-in pattern with the three finder squares, not a decodable code).
#include <string>
#include <string_view>

namespace sim {

// JPEG bytes, 29 modules of 7 pixels (a 203-pixel square), grey scale.
std::string qrPictureJpeg(std::string_view digest);

}  // namespace sim
