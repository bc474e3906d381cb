// fuzz-libs: vessoly_pdf
// The font reader: a face opened from any bytes, its metrics, character map and advances,
// and the writer's tables, subset and ToUnicode map of it.
#include "pdf/TtfData.h"
#include "platform/fonts/fonts.h"

#include "fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input gets a file of its own: faces may be kept by file.
    static unsigned long counter = 0;
    const auto file = fuzzScratchFolder("font-fuzz-") / ("f" + std::to_string(counter++) + ".ttf");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const auto face = platform::fonts::FontFace::open(file, 0);
        (void)face->textMetrics(1000);
        (void)face->outlineMetrics(2048);
        (void)face->charsets();
        (void)face->wholeFont();
        for (char32_t c : {U'A', U'z', U'中', U'\U00020000', U'\uFFFF'}) (void)face->advanceOfChar(c, 1000);
        try {
            pdf::TTTFData font(pdf::TTFFaceTables::Get(face));
            for (uint16_t code : {uint16_t('A'), uint16_t(0x4E2D), uint16_t(0xFFFF), uint16_t(0)}) {
                font.UseCode(code);
                (void)font.CodeWidth(code);
            }
            font.UseGlyph(1);
            (void)font.WriteSubset();
            (void)font.WidthsText();
            (void)font.WriteToUnicode("Fuzz");
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return 0;
}
