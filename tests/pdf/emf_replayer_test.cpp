// The replayer on hand-built metafiles: the edge cases of the page canvas, the guards against
// damaged records and handle indexes, and the operators the records become.
#include "emf_test_bytes.h"
#include "pdf/EmfParser.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using emftest::Bytes;
using emftest::record;
using namespace pdf::emf;

namespace {

// Typed int64_t because the word-list overload of record() takes an initializer_list of int64_t;
// the same list can then hold -1 as well as handles such as 0x80000005 without a narrowing error.
constexpr int64_t PS_DASH = 1, TA_RIGHT = 2, TA_UPDATECP = 1, TA_BASELINE = 24;

// Holds the content lines of one page just before and just after the replay, so a test can check
// both what was added and that the earlier lines survived.
struct Replay {
    std::vector<std::string> before, after;
    bool loaded = false;
    std::string joined() const
    {
        std::string s;
        for (const auto& l : after) s += l + "\n";
        return s;
    }
    // Lines of the replay that contain the text.
    size_t count(const std::string& text) const
    {
        // Counts matching lines, not occurrences: a line that contains the text twice still adds
        // one.
        size_t n = 0;
        for (const auto& l : after)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

// Replays the metafile onto a fresh page (72 user units an inch; 96 device units an inch).
Replay replay(const Bytes& file)
{
    std::ostringstream out;
    TPDFDocument doc;
    doc.SetOutputStream(&out);
    doc.StartDocument();
    TPDFPage* page = doc.CurrentPage();
    // The blue rectangle gives the page content of its own, so that "before" is not empty and the
    // tests can see where the replayed lines land relative to it.
    page->SetRGBFill(0, 0, 1);
    page->DrawRectangle(10, 10, 20, 20);
    page->FillPath();
    Replay r;
    // Must be taken before the replay, which changes the lines of this same page.
    r.before = page->ContentLines();
    r.loaded = pdf::ReplayMetafileOnPage(*page, file);
    r.after = page->ContentLines();
    doc.FinishDocument();
    return r;
}

Replay replayRecords(const std::vector<Bytes>& records) { return replay(emftest::metafile(records)); }

// Finds the first line at or after "from" that contains the text. Passing the previous hit, or the
// hit plus one, as "from" turns a series of searches into a check of order.
size_t indexOf(const std::vector<std::string>& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return std::string::npos;
}

}  // namespace

// boundsRight becomes the right edge of the bounds in the metafile header; the case with 0 uses it
// to make the picture narrower than one device unit.
struct EdgeCase {
    const char* name;
    std::vector<Bytes> records;
    int32_t boundsRight = 600;
    std::function<void(const Replay&)> check;
};

TEST(EmfReplayer, EdgeCasesOfThePageCanvas)
{
    // Advances of 10 units a character make "Hello" 50 wide and "ab" 20 wide, the widths the
    // right-aligned case subtracts from the current position.
    const std::vector<int32_t> five(5, 10), two(2, 10);
    const std::vector<EdgeCase> cases = {
        {"the empty canvas leaves the page unchanged", {}, 600,
         [](const Replay& r) { EXPECT_EQ(r.after, r.before); }},
        {"bounds below one device unit replay nothing", {record(EMR_RECTANGLE, {10, 10, 50, 50})}, 0,
         [](const Replay& r) { EXPECT_EQ(r.after, r.before); }},
        {"a dashed pen of width 2 is drawn solid",
         {record(EMR_CREATEPEN, {1, PS_DASH, 2, 0, 0}), record(EMR_SELECTOBJECT, {1}), record(EMR_MOVETOEX, {0, 0}),
          record(EMR_LINETO, {100, 0})},
         600,
         [](const Replay& r) {
             EXPECT_EQ(r.count("[4 4]"), 0u) << r.joined();
             EXPECT_EQ(r.count("1.5 w"), 1u) << r.joined();  // 2 device units at 72/96
             // The two counts together show that a single line holds the stroke operator and that
             // no operand or other operator precedes it on that line.
             EXPECT_EQ(r.count(" S"), 0u);
             EXPECT_EQ(r.count("S"), 1u);
         }},
        {"a dashed pen of width 1 keeps its dashes",
         {record(EMR_CREATEPEN, {1, PS_DASH, 1, 0, 0}), record(EMR_SELECTOBJECT, {1}), record(EMR_MOVETOEX, {0, 0}),
          record(EMR_LINETO, {100, 0})},
         600, [](const Replay& r) { EXPECT_EQ(r.count("[4 4] 0 d"), 1u) << r.joined(); }},
        {"right-aligned text with TA_UPDATECP starts at the current position less its width",
         {record(EMR_MOVETOEX, {300, 100}), record(EMR_SETTEXTALIGN, {TA_RIGHT | TA_UPDATECP | TA_BASELINE}),
          emftest::textRecord(0, 0, u"Hello", five), emftest::textRecord(0, 0, u"ab", two)},
         600,
         [](const Replay& r) {
             // (300 − 50) × 0.75 and, from the moved current position, (250 − 20) × 0.75.
             const size_t first = indexOf(r.after, " 187.5 767 Tm");
             // The baseline at y = 100 lands at 842 − 100 × 0.75 = 767. The second search starts
             // from the first hit, so the two texts must also appear in this order.
             ASSERT_NE(first, std::string::npos) << r.joined();
             EXPECT_NE(indexOf(r.after, " 172.5 767 Tm", first), std::string::npos) << r.joined();
         }},
        {"RESTOREDC -1 restores the world transform",
         {record(EMR_SAVEDC, Bytes{}), emftest::xformRecord(EMR_SETWORLDTRANSFORM, 2, 0, 0, 2, 40, 0),
          record(EMR_SAVEDC, Bytes{}), emftest::xformRecord(EMR_MODIFYWORLDTRANSFORM, 3, 0, 0, 3, 0, 0, 2),
          record(EMR_RESTOREDC, {-1}), record(EMR_RECTANGLE, {100, 100, 200, 200}), record(EMR_RESTOREDC, {-1}),
          record(EMR_RECTANGLE, {100, 100, 200, 200})},
         600,
         [](const Replay& r) {
             // Under the first transform: x = (2 × 100 + 40) × 0.75 = 180, 150 wide; after the
             // last restore 75, 75 wide.
             const size_t scaled = indexOf(r.after, "180 542 150 150 re");
             // Vertically the doubled rectangle spans 200 to 400 device units, so its lower edge
             // is 842 − 400 × 0.75 = 542. After the last restore it spans 100 to 200, which gives
             // 842 − 150 = 692.
             ASSERT_NE(scaled, std::string::npos) << r.joined();
             EXPECT_NE(indexOf(r.after, "75 692 75 75 re", scaled), std::string::npos) << r.joined();
             EXPECT_EQ(indexOf(r.after, "540 "), std::string::npos) << "the inner transform leaked";
         }},
        {"a record off the list closes the text object between two texts",
         {emftest::textRecord(10, 10, u"one"), record(EMR_SETMAPMODE, {1}), emftest::textRecord(10, 50, u"two")},
         600,
         [](const Replay& r) {
             const size_t first = indexOf(r.after, "Tj"), second = indexOf(r.after, "Tj", first + 1);
             // One assertion covers both searches: if the first finds nothing, npos + 1 wraps to 0
             // and the second scans the same lines again, also in vain.
             ASSERT_NE(second, std::string::npos) << r.joined();
             size_t ends = 0, begins = 0;
             for (size_t i = first; i < second; ++i) {
                 // Whole lines are compared here, unlike in indexOf, so only the bare operators
                 // count. Each comparison adds 0 or 1.
                 ends += r.after[i] == "ET";
                 begins += r.after[i] == "BT";
             }
             EXPECT_EQ(ends, 1u) << r.joined();
             EXPECT_EQ(begins, 1u) << r.joined();
         }},
        {"a record on the list keeps the text object open",
         {emftest::textRecord(10, 10, u"one"), record(EMR_SETTEXTCOLOR, {0xFF}), emftest::textRecord(10, 50, u"two")},
         600,
         [](const Replay& r) {
             const size_t first = indexOf(r.after, "Tj"), second = indexOf(r.after, "Tj", first + 1);
             ASSERT_NE(second, std::string::npos) << r.joined();
             for (size_t i = first; i < second; ++i) EXPECT_NE(r.after[i], "ET") << r.joined();
             // Colours in the records keep red in the lowest byte, so 0xFF is pure red and becomes
             // "1 0 0 rg".
             EXPECT_NE(indexOf(r.after, "1 0 0 rg", first), std::string::npos) << "the text colour inside the object";
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Replay r = replay(emftest::metafile(c.records, 8, c.boundsRight));
        // A failure here leaves the whole test and skips the remaining cases. An ASSERT inside a
        // check only returns from that lambda, so the loop then goes on to the next case.
        ASSERT_TRUE(r.loaded);
        c.check(r);
    }
}

TEST(EmfReplayer, ReplayedOperatorsGoBehindThePageOperatorsInTheirOwnState)
{
    const Replay r = replayRecords({record(EMR_RECTANGLE, {100, 100, 200, 200})});
    // Guards the iterator arithmetic below: stepping back by before.size() from the end is valid
    // only if "after" is at least that long.
    ASSERT_GT(r.after.size(), r.before.size());
    // The page's own lines follow the replay unchanged, and the replay is balanced.
    EXPECT_TRUE(std::equal(r.before.begin(), r.before.end(), r.after.end() - long(r.before.size())));
    EXPECT_EQ(r.after.front(), "q");
    int depth = 0;
    // Walks only the replayed lines in front of the page's own. Adding on the left instead of
    // subtracting on the right keeps the unsigned bound from wrapping.
    for (size_t i = 0; i + r.before.size() < r.after.size(); ++i) {
        depth += r.after[i] == "q";
        depth -= r.after[i] == "Q";
        // Checked at every step because the final sum alone would accept a "Q" that comes before
        // its "q".
        EXPECT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(EmfReplayer, HandleIndexesBeyondTheTableAreIgnored)
{
    // nHandles is 4: slots 4 and above do not exist; slot 0 is the metafile's own.
    const Replay r = replay(emftest::metafile(
        {record(EMR_CREATEPEN, {100, 0, 1, 0, 0x0000FF}), record(EMR_CREATEPEN, {0, 0, 1, 0, 0x0000FF}),
         record(EMR_CREATEBRUSHINDIRECT, {4, 0, 0x00FF00, 0}), record(EMR_SELECTOBJECT, {100}),
         record(EMR_SELECTOBJECT, {0}), record(EMR_SELECTOBJECT, {4}), record(EMR_DELETEOBJECT, {0x7FFFFFFF}),
         emftest::fontRecord(9, -20, u"Arial"), record(EMR_SELECTOBJECT, {9}), record(EMR_MOVETOEX, {0, 0}),
         record(EMR_LINETO, {10, 10})},
        4));
    // The pens aimed at slots 100 and 0 are red (0x0000FF has only the low byte set), so selecting
    // either would show up as "1 0 0 RG".
    EXPECT_EQ(r.count("1 0 0 RG"), 0u) << "a pen from an index outside the table was used\n" << r.joined();
    // The line is still drawn, in black and with one stroke colour set: the ignored selections
    // leave the initial pen in place instead of stopping the replay.
    EXPECT_EQ(r.count("0 0 0 RG"), 1u) << r.joined();
}

TEST(EmfReplayer, ADamagedRecordLosesOnlyItsOwnDrawing)
{
    Bytes badText = emftest::textRecord(10, 10, u"xy");
    // nChars starts at byte 44: 8 bytes of type and size, 16 of bounds, 4 of graphics mode, 8 of
    // scales and 8 of reference point. The count was 2, so changing its lowest and highest bytes
    // makes it 0x7F0000FF.
    badText[44] = 0xFF;  // nChars far beyond the record
    badText[47] = 0x7F;
    // At 8 bytes a point, 0x20000000 points take exactly 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic. A length check done in 32 bits would thus let this polyline through.
    const Replay r = replayRecords({record(EMR_POLYLINE, {0, 0, 0, 0, 0x20000000, 1, 2}), badText,
                             record(EMR_RECTANGLE, {100, 100, 200, 200})});
    EXPECT_EQ(r.count("Tj"), 0u);
    // The rectangle comes after both damaged records, so finding it shows that the replay carried
    // on past them.
    EXPECT_NE(indexOf(r.after, "75 692 75 75 re"), std::string::npos) << r.joined();
}

TEST(EmfReplayer, RecordsBecomeThePageOperations)
{
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        std::vector<std::string> expected;  // substrings, in order
    };
    // Device coordinates become user units by x × 0.75 and 842 − y × 0.75, so (96, 96) is (72,
    // 770). Handles with the top bit set name stock objects rather than table slots. In the
    // mapping case, logical x = 1000 becomes 1000 × 96 / 1000 + 96 = 192 device units, hence 144.
    // The pixel at (96, 96) reaches down to 97, which puts its lower edge at 842 − 72.75 = 769.25.
    // Arcs take one curve per quarter turn, so the clockwise pie needs three where the
    // counter-clockwise one needs one.
    const std::vector<Case> cases = {
        {"polygon in alternate mode", {record(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 96, 0, 96, 96})},
         {"0 842 m", "72 842 l", "72 770 l", "h", "B*"}},
        {"polygon in winding mode",
         {record(EMR_SETPOLYFILLMODE, {2}), record(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 96, 0, 96, 96})}, {"B"}},
        {"null brush strokes only",
         {record(EMR_SELECTOBJECT, {0x80000005}), record(EMR_RECTANGLE, {0, 0, 96, 96})}, {"0 770 72 72 re", "S"}},
        {"null pen fills only",
         {record(EMR_SELECTOBJECT, {0x80000008}), record(EMR_SELECTOBJECT, {0x80000004}),
          record(EMR_RECTANGLE, {0, 0, 96, 96})},
         {"0 0 0 rg", "0 770 72 72 re", "f*"}},
        {"path bracket filled", {record(EMR_BEGINPATH, Bytes{}), record(EMR_MOVETOEX, {0, 0}), record(EMR_LINETO, {96, 0}),
                                 record(EMR_LINETO, {96, 96}), record(EMR_CLOSEFIGURE, Bytes{}), record(EMR_ENDPATH, Bytes{}),
                                 record(EMR_FILLPATH, {0, 0, 0, 0})},
         {"1 1 1 rg", "0 842 m", "72 842 l", "72 770 l", "h", "f*"}},
        {"clip to a rectangle and restore",
         {record(EMR_SAVEDC, Bytes{}), record(EMR_INTERSECTCLIPRECT, {0, 0, 96, 96}), record(EMR_RECTANGLE, {0, 0, 200, 200}),
          record(EMR_RESTOREDC, {-1}), record(EMR_RECTANGLE, {0, 0, 10, 10})},
         {"q", "0 770 72 72 re", "W", "n", "B*", "Q", "B*"}},
        {"clip region in device units", {emftest::regionRecord(EMR_EXTSELECTCLIPRGN, 5, {{0, 0, 96, 48}})},
         {"q", "0 806 72 36 re", "W", "n"}},
        {"fill region with a brush",
         {record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0}), emftest::regionRecord(EMR_FILLRGN, 1, {{0, 0, 96, 96}})},
         {"1 0 0 rg", "0 770 72 72 re", "f"}},
        {"a bitmap becomes an image", {emftest::stretchDibRecord(0, 0, 96, 96, 4, 4)}, {"1 0 0 1 0 770 cm", "72 0 0 72 0 0 cm", "/Im0 Do"}},
        {"a window and viewport mapping",
         {record(EMR_SETMAPMODE, {8}), record(EMR_SETWINDOWEXTEX, {1000, 1000}), record(EMR_SETVIEWPORTEXTEX, {96, 96}),
          record(EMR_SETVIEWPORTORGEX, {96, 0}), record(EMR_MOVETOEX, {0, 0}), record(EMR_LINETO, {1000, 0})},
         {"72 842 m", "144 842 l", "S"}},
        {"a pixel", {record(EMR_SETPIXELV, {96, 96, 0x0000FF})}, {"1 0 0 rg", "72 769.25 0.75 0.75 re", "f"}},
        {"a rotating world transform turns the drawing",
         {emftest::xformRecord(EMR_SETWORLDTRANSFORM, 0, 1, -1, 0, 0, 0), record(EMR_MOVETOEX, {0, 0}),
          record(EMR_LINETO, {96, 0})},
         {"0 842 m", "0 770 l", "S"}},
        {"a pen of width 0 still outlines a rectangle one device unit wide",
         {record(EMR_CREATEPEN, {1, 0, 0, 0, 0}), record(EMR_SELECTOBJECT, {1}), record(EMR_RECTANGLE, {0, 0, 96, 96})},
         {"0.75 w", "0 770 72 72 re", "B*"}},
        // Counter-clockwise from the right to the top of an ellipse one unit inside the box, then
        // both radii to the centre.
        {"pie", {record(EMR_PIE, {0, 0, 96, 96, 96, 48, 48, 0})},
         {"71.6249 806.0001 m", "35.9999 841.6251 c", "36 806 l", "71.6249 806.0001 m", "36 806 l", "B*"}},
        {"pie clockwise", {record(EMR_SETARCDIRECTION, {2}), record(EMR_PIE, {0, 0, 96, 96, 96, 48, 48, 0})},
         {"71.6249 806.0001 m", "35.9999 770.3751 c", " c", " c", "36 806 l", "B*"}},
        {"ellipse", {record(EMR_ELLIPSE, {0, 0, 96, 96})}, {"72 806 m", "36 842 c", "0 806 c", "36 770 c", "72 806 c", "B*"}},
        {"rounded rectangle", {record(EMR_ROUNDRECT, {0, 0, 96, 96, 32, 32})},
         {"12 842 m", "60 842 l", "72 830 c", "72 782 l", "60 770 c", "12 770 l", "0 782 c", "0 830 l", "12 842 c", "h", "B*"}},
        {"chord", {record(EMR_CHORD, {0, 0, 96, 96, 96, 48, 0, 48})}, {"71.6249 806.0001 m", " c", " c", "h", "B*"}},
        {"an arc is stroked", {record(EMR_ARC, {0, 0, 96, 96, 96, 48, 0, 48})}, {"71.6249 806.0001 m", " c", " c", "S"}},
        {"arc to: a line to the arc's start, the current position at its end",
         {record(EMR_MOVETOEX, {0, 0}), record(EMR_ARCTO, {0, 0, 96, 96, 96, 48, 48, 0}), record(EMR_LINETO, {0, 96})},
         {"0 842 m", "71.6249 806.0001 l", "35.9999 841.6251 c", "S", "36 841.625 m", "0 770 l", "S"}},
        {"an angle arc from the current position",
         {record(EMR_MOVETOEX, {0, 0}), emftest::angleArcRecord(48, 48, 48, 0, 90)},
         {"0 842 m", "71.9999 806.0001 l", "35.9999 842.0001 c", "S"}},
        {"a rectangle under a turning transform is its four corners",
         {emftest::xformRecord(EMR_SETWORLDTRANSFORM, 0, 1, -1, 0, 96, 0), record(EMR_RECTANGLE, {0, 0, 96, 48})},
         {"72 842 m", "72 770 l", "36 770 l", "36 842 l", "h", "B*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Replay r = replayRecords(c.records);
        // Each expected text must be found on a later line than the one before it, with other
        // lines allowed in between. A repeated entry, such as the two "B*" around "Q" in the
        // clipping case, therefore needs two separate lines.
        size_t at = 0;
        for (const std::string& e : c.expected) {
            const size_t found = indexOf(r.after, e, at);
            ASSERT_NE(found, std::string::npos) << "missing " << e << " in\n" << r.joined();
            at = found + 1;
        }
    }
}

TEST(EmfReplayer, AFontWithAWidthIsStretched)
{
    Bytes font = emftest::fontRecord(1, -20, u"Arial");
    // Byte 16 is the low byte of the width: 8 bytes of type and size, 4 of index and 4 of height
    // come before it. fontRecord writes 0 there, so setting this one byte makes the width 30.
    font[16] = 30;  // lfWidth: wider than the face's average width at this height
    const Replay r = replayRecords({font, record(EMR_SELECTOBJECT, {1}), emftest::textRecord(10, 10, u"wide")});
    const size_t tz = indexOf(r.after, " Tz");
    ASSERT_NE(tz, std::string::npos) << r.joined();
    // std::stod reads the number at the start of the line and stops at the operator, which gives
    // the horizontal scaling in percent.
    EXPECT_GT(std::stod(r.after[tz]), 150) << r.after[tz];
    EXPECT_NE(indexOf(r.after, "100 Tz", tz), std::string::npos) << "the scaling is reset after the replay";
}

TEST(EmfReplayer, TransformsAndArcsThatAreNotNumbersAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Bytes arc;
    // Centre (50, 60) and radius 25 are ordinary values; only the start angle and the sweep that
    // follow are not finite.
    for (uint32_t v : {50u, 60u, 25u}) emftest::putU32(arc, v);
    emftest::putF32(arc, inf);
    emftest::putF32(arc, nan);
    // The order matters: the doubling sits between transforms that must be refused. In the product
    // 3e38 × 2 exceeds the largest float, about 3.4e38, although both factors are finite, so
    // checking the inputs alone would not catch it.
    const Replay r = replayRecords({emftest::xformRecord(EMR_SETWORLDTRANSFORM, nan, 0, 0, 1, 0, 0),
                                    emftest::xformRecord(EMR_SETWORLDTRANSFORM, 2, 0, 0, 2, 0, 0),
                                    emftest::xformRecord(EMR_MODIFYWORLDTRANSFORM, 3e38f, 0, 0, 3e38f, 0, 0, 2),
                                    emftest::xformRecord(EMR_SETWORLDTRANSFORM, 1, 0, inf, 1, 0, 0),
                                    record(EMR_MOVETOEX, {96, 96}), emftest::record(EMR_ANGLEARC, arc),
                                    record(EMR_LINETO, {192, 96}), record(EMR_RECTANGLE, {0, 0, 96, 48})});
    // Only the doubling took: a product beyond the numbers and the transforms that are not
    // numbers changed nothing, and the arc drew nothing nor moved the current position.
    const size_t line = indexOf(r.after, "144 698 m");
    // Under the doubling (96, 96) becomes 96 × 2 × 0.75 = 144 across and 842 − 144 = 698 up.
    ASSERT_NE(line, std::string::npos) << r.joined();
    // The very next line must be the line's end point, 192 × 2 × 0.75 = 288, so the arc between
    // the two records has left no segment in this path.
    EXPECT_EQ(r.after[line + 1], "288 698 l") << r.joined();
    EXPECT_NE(indexOf(r.after, "0 770 144 72 re", line), std::string::npos) << r.joined();
    EXPECT_EQ(r.count(" c"), 0u) << r.joined();
}

TEST(EmfReplayer, SaveLevelsAreBounded)
{
    std::vector<Bytes> records;
    // Saves far more levels than a drawing needs, all with the identity transform; the doubling
    // comes only after the last of them.
    for (int i = 0; i < 5000; ++i) records.push_back(record(EMR_SAVEDC, Bytes{}));
    records.push_back(emftest::xformRecord(EMR_SETWORLDTRANSFORM, 2, 0, 0, 2, 0, 0));
    // A positive argument names an absolute level, while a negative one counts back from the
    // current state. The first saved state must therefore still be there after 5000 saves.
    records.push_back(record(EMR_RESTOREDC, {1}));  // back to the first level: no transform
    records.push_back(record(EMR_RECTANGLE, {100, 100, 200, 200}));
    const Replay r = replayRecords(records);
    // If the doubling were still in force, the rectangle would read "150 542 150 150 re" instead.
    EXPECT_NE(indexOf(r.after, "75 692 75 75 re"), std::string::npos) << r.joined();
}
