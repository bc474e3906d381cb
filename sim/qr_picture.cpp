#include "qr_picture.h"

#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace sim {

std::string qrPictureJpeg(std::string_view digest)
{
    constexpr int modules = 29, quiet = 4, grid = 21, px = 7, side = modules * px;
    unsigned char bits[SHA512_DIGEST_LENGTH];
    SHA512(reinterpret_cast<const unsigned char*>(digest.data()), digest.size(), bits);
    auto finder = [](int x, int y) {
        auto in = [](int a, int b, int v) { return v >= a && v <= b; };
        for (auto [ox, oy] : {std::pair{0, 0}, std::pair{14, 0}, std::pair{0, 14}}) {
            const int dx = x - ox, dy = y - oy;
            if (in(0, 6, dx) && in(0, 6, dy)) {
                const bool ring = dx == 0 || dx == 6 || dy == 0 || dy == 6;
                const bool core = in(2, 4, dx) && in(2, 4, dy);
                return ring || core ? 1 : 0;
            }
            if (in(-1, 7, dx) && in(-1, 7, dy)) return 0;
        }
        return -1;
    };
    std::vector<unsigned char> image(side * side, 255);
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x) {
            int dark = finder(x, y);
            if (dark < 0) {
                const int k = (y * grid + x) % (SHA512_DIGEST_LENGTH * 8);
                dark = (bits[k / 8] >> (k % 8)) & 1;
            }
            if (!dark) continue;
            for (int py = 0; py < px; ++py)
                for (int pxx = 0; pxx < px; ++pxx)
                    image[((y + quiet) * px + py) * side + (x + quiet) * px + pxx] = 0;
        }

    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = side;
    cinfo.image_height = side;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &image[cinfo.next_scanline * side];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

}  // namespace sim
