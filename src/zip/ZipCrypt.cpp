/*
 * Runs the three-key stream cipher over a buffer in place and handles the 12-byte header before an
 * entry's data. The keys advance with every plain byte, so header and data must pass through the
 * same TZipKeys once, in order.
 */
#include "zip/ZipCrypt.h"

#include <cstring>
#include <zlib.h>

#include "platform/random.h"

namespace zip {

namespace {

// One table step of CRC-32, without the usual inversion before and after.
std::uint32_t crcStep(std::uint32_t crc, std::uint8_t b)
{
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

TZipKeys::TZipKeys(const std::string& password) : keys_ {0x12345678u, 0x23456789u, 0x34567890u}
{
    for (char c : password) update(static_cast<std::uint8_t>(c));
}

// Order matters: each key is fed from the one just updated.
void TZipKeys::update(std::uint8_t plain)
{
    keys_[0] = crcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = crcStep(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

void TZipKeys::Decrypt(std::uint8_t* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        data[i] ^= streamByte();
        update(data[i]);
    }
}

void TZipKeys::Encrypt(std::uint8_t* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // Saved because the next line overwrites it, and the keys must advance on the plain byte.
        const std::uint8_t plain = data[i];
        data[i] ^= streamByte();
        update(plain);
    }
}

// A crc of 0xA1B2C3D4 with bit 3 clear gives 0xA1.
std::uint8_t EncryptionCheckByte(std::uint16_t flag, std::uint32_t dosDateTime, std::uint32_t crc)
{
    return (flag & 0x0008) ? static_cast<std::uint8_t>(dosDateTime >> 8) : static_cast<std::uint8_t>(crc >> 24);
}

bool CheckEncryptionHeader(const std::string& password, const std::uint8_t* header, std::uint8_t checkByte,
                           TZipKeys& keys)
{
    // Works on copies, so header and keys stay unchanged on a mismatch.
    TZipKeys k(password);
    std::uint8_t h[kEncryptionHeaderSize];
    std::memcpy(h, header, sizeof h);
    k.Decrypt(h, sizeof h);
    if (h[kEncryptionHeaderSize - 1] != checkByte) return false;
    keys = k;
    return true;
}

std::array<std::uint8_t, kEncryptionHeaderSize> MakeEncryptionHeader(TZipKeys& keys, std::uint32_t crc)
{
    std::array<std::uint8_t, kEncryptionHeaderSize> h {};
    platform::randomBytes(h.data(), 10);
    h[10] = static_cast<std::uint8_t>(crc >> 16);
    h[11] = static_cast<std::uint8_t>(crc >> 24);
    keys.Encrypt(h.data(), h.size());
    return h;
}

}  // namespace zip
