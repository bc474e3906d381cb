#pragma once
// The traditional PKWARE encryption: three 32-bit keys driven by the plain bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zip {

class TZipKeys {
public:
    explicit TZipKeys(const std::string& password);
    void Decrypt(std::uint8_t* data, std::size_t n);
    void Encrypt(std::uint8_t* data, std::size_t n);

private:
    std::uint8_t streamByte() const
    {
        const std::uint32_t t = (keys_[2] & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    void update(std::uint8_t plain);
    std::array<std::uint32_t, 3> keys_;
};

constexpr std::size_t kEncryptionHeaderSize = 12;

// The byte the last decrypted header byte must equal: the high byte of the DOS time when the
// entry has a data descriptor (flag bit 3), else the high byte of the CRC.
std::uint8_t EncryptionCheckByte(std::uint16_t flag, std::uint32_t dosDateTime, std::uint32_t crc);

// Decrypts a copy of the header with keys made from the password; on a matching check byte
// the keys, now ready for the data, are stored in keys.
bool CheckEncryptionHeader(const std::string& password, const std::uint8_t* header, std::uint8_t checkByte,
                           TZipKeys& keys);

// The encrypted header of a new entry: ten random bytes (from the system's generator) and the
// two high bytes of the CRC; keys are left ready for the data.
std::array<std::uint8_t, kEncryptionHeaderSize> MakeEncryptionHeader(TZipKeys& keys, std::uint32_t crc);

}  // namespace zip
