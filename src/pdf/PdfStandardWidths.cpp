// Widths of the standard fonts (1/1000 em) by byte code: Helvetica and Times from their
// metric-compatible installed faces (Liberation Sans and Serif) at the WinAnsi positions,
// Courier 600, Symbol and ZapfDingbats their published metrics at their built-in codes.
#include "pdf/PdfFonts.h"
#include "pdf/PdfMisc.h"

#include <algorithm>
#include <mutex>

namespace pdf {

namespace {

// A row holds sixteen codes, so code c stands at row c / 16, column c % 16: code 65 is row 4,
// column 1, width 722. A 0 marks a code without a width.
constexpr uint16_t kSymbolWidths[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    250, 333, 713, 500, 549, 833, 778, 439, 333, 333, 500, 549, 250, 549, 250, 278,
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 549, 549, 549, 444,
    549, 722, 667, 722, 612, 611, 763, 603, 722, 333, 631, 722, 686, 889, 722, 722,
    768, 741, 556, 592, 611, 690, 439, 768, 645, 795, 611, 333, 863, 333, 658, 500,
    500, 631, 549, 549, 494, 439, 521, 411, 603, 329, 603, 549, 549, 576, 521, 549,
    549, 521, 549, 603, 439, 576, 713, 686, 493, 686, 494, 480, 200, 480, 549, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    750, 620, 247, 549, 167, 713, 500, 753, 753, 753, 753, 1042, 987, 603, 987, 603,
    400, 549, 411, 549, 549, 713, 494, 460, 549, 549, 549, 549, 1000, 603, 1000, 658,
    823, 686, 795, 987, 768, 768, 823, 768, 768, 713, 713, 713, 713, 713, 713, 713,
    768, 713, 790, 790, 890, 823, 549, 250, 713, 603, 603, 1042, 987, 603, 987, 603,
    494, 329, 790, 790, 786, 713, 384, 384, 384, 384, 384, 384, 494, 494, 494, 494,
    0, 329, 274, 686, 686, 686, 384, 384, 384, 384, 384, 384, 494, 494, 494, 0,
};

// Laid out like kSymbolWidths, but codes 128 to 141 have widths here as well.
constexpr uint16_t kZapfDingbatsWidths[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    278, 974, 961, 974, 980, 719, 789, 790, 791, 690, 960, 939, 549, 855, 911, 933,
    911, 945, 974, 755, 846, 762, 761, 571, 677, 763, 760, 759, 754, 494, 552, 537,
    577, 692, 786, 788, 788, 790, 793, 794, 816, 823, 789, 841, 823, 833, 816, 831,
    923, 744, 723, 749, 790, 792, 695, 776, 768, 792, 759, 707, 708, 682, 701, 826,
    815, 789, 789, 707, 687, 696, 689, 786, 787, 713, 791, 785, 791, 873, 761, 762,
    762, 759, 759, 892, 892, 788, 784, 438, 138, 277, 415, 392, 392, 668, 668, 0,
    390, 390, 317, 317, 276, 276, 509, 509, 410, 410, 234, 234, 334, 334, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 732, 544, 544, 910, 667, 760, 760, 776, 595, 694, 626, 788, 788, 788, 788,
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788,
    788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788, 788,
    788, 788, 788, 788, 894, 838, 1016, 458, 748, 924, 748, 918, 927, 928, 928, 834,
    873, 828, 924, 924, 917, 930, 931, 463, 883, 836, 836, 867, 867, 696, 696, 874,
    0, 874, 760, 946, 771, 865, 771, 888, 967, 888, 831, 873, 927, 970, 918, 0,
};

}  // namespace

// Fills a table on the first request for its index and returns a reference into static storage. A
// table is not written again once its ready flag is set, so a caller may go on reading it after
// the lock is released.
const std::array<uint16_t, 256>& StandardWidths(int index)
{
    static std::mutex mutex;
    static std::array<std::array<uint16_t, 256>, 14> tables;
    static std::array<bool, 14> ready{};
    std::lock_guard lock(mutex);
    // An index outside the range takes the nearest table: -1 gives table 0 and 20 gives table 13.
    index = std::clamp(index, 0, 13);
    if (ready[size_t(index)]) return tables[size_t(index)];
    auto& t = tables[size_t(index)];
    // Within a family of four the order is regular, bold, italic, bold italic. Index 7 gives 7 % 4
    // = 3, so it is the bold italic serif face.
    const bool bold = index < 12 && (index % 4 == 1 || index % 4 == 3);
    const bool italic = index < 12 && index % 4 >= 2;
    std::shared_ptr<const platform::fonts::FontFace> face;
    // From index 8 on, face stays null and the widths come from the constants below. For a lower
    // index a null face gives 556 for each code.
    if (index < 4) face = platform::fonts::FontFace::select("Liberation Sans", bold, italic);
    else if (index < 8) face = platform::fonts::FontFace::select("Liberation Serif", bold, italic);
    for (int c = 0; c < 256; ++c) {
        uint16_t w;
        if (index >= 8 && index < 12) w = 600;
        else if (index == 12) w = kSymbolWidths[c];
        else if (index == 13) w = kZapfDingbatsWidths[c];
        else if (face) w = uint16_t(face->advanceOfChar(WinAnsiToUnicode(uint8_t(c)), 1000));
        else w = 556;
        t[size_t(c)] = w;
    }
    // Code 0 takes the width of the blank and codes 1 to 31 get 0, whatever the loop above stored:
    // for index 8 that is 600 at code 0 and 0 at code 1.
    const uint16_t blank = t[32];
    t[0] = blank;
    for (int c = 1; c < 32; ++c) t[size_t(c)] = 0;
    // Set last, so that an exception while the face is read leaves the table unready and the next
    // call fills it again.
    ready[size_t(index)] = true;
    return t;
}

}  // namespace pdf
