// The metafile record parser, record kind by record kind from hand-built bytes, and its guards
// against damaged records.
#include "emf_test_bytes.h"
#include "pdf/EmfParser.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pdf::emf;
using emftest::Bytes;

namespace {

// The span only points into r, so r has to outlive the view. The type is read from the record's
// first four bytes; the offset keeps its default, as the record stands alone and not in a file.
RecordView viewOf(const Bytes& r)
{
    RecordView v;
    v.type = emftest::u32(r, 0);
    v.bytes = std::span<const uint8_t>(r.data(), r.size());
    return v;
}

// The same record cut short by `cut` bytes (its size word corrected).
Bytes truncated(const Bytes& r, size_t cut)
{
    // At least 8 bytes must remain, since the size word in bytes 4 to 7 is written again below.
    Bytes t(r.begin(), r.end() - long(cut));
    const uint32_t size = uint32_t(t.size());
    // The size goes in low byte first: 44 becomes 2C 00 00 00. With the old size left in place, a
    // refusal could come from the mismatch instead of the missing field.
    for (int i = 0; i < 4; ++i) t[4 + size_t(i)] = uint8_t(size >> (8 * i));
    return t;
}

// The body is four words of bounds, the point count and then x and y as 16-bit halves. A negative
// coordinate such as -1 is stored as FFFF, so a decoder that forgets the sign would return 65535.
Bytes points16(uint32_t type, std::initializer_list<std::pair<int16_t, int16_t>> pts)
{
    Bytes b;
    for (int i = 0; i < 4; ++i) emftest::putU32(b, 0);
    emftest::putU32(b, uint32_t(pts.size()));
    for (auto [x, y] : pts) {
        emftest::putU16(b, uint16_t(x));
        emftest::putU16(b, uint16_t(y));
    }
    return emftest::record(type, b);
}

struct Case {
    const char* name;
    Bytes bytes;
    std::function<void(const Record&)> check;
    // False takes the record out of the cut-short test, for kinds that need not fail when their
    // last four bytes go.
    bool truncationFails = true;
};

// Throws on another kind instead of using a null pointer, so a wrong decoding fails the case with
// a message. The result refers into r and lasts as long as r.
template <class T>
const T& as(const Record& r)
{
    const T* p = std::get_if<T>(&r);
    if (!p) throw std::runtime_error("wrong decoded kind");
    return *p;
}

std::vector<Case> cases()
{
    using emftest::record;
    std::vector<Case> c;
    c.push_back({"POLYGON", record(EMR_POLYGON, {0, 0, 9, 9, 3, 1, 2, 3, 4, -5, 6}), [](const Record& r) {
                     const auto& p = as<Poly>(r);
                     ASSERT_EQ(p.points.size(), 3u);
                     EXPECT_EQ(p.points[2].x, -5);
                     EXPECT_EQ(p.points[2].y, 6);
                     EXPECT_EQ(p.bounds.right, 9);
                 }});
    // These kinds share one layout, so the type has to be kept in Poly to tell them apart. A
    // single point is accepted even for a curve: the decoder checks that the points fit, not that
    // they make a shape.
    for (uint32_t t : {EMR_POLYBEZIER, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO})
        c.push_back({"POLY32", record(t, {0, 0, 0, 0, 1, 7, 8}), [t](const Record& r) {
                         EXPECT_EQ(as<Poly>(r).type, t);
                         EXPECT_EQ(as<Poly>(r).points[0].y, 8);
                     }});
    for (uint32_t t : {EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16, EMR_POLYLINETO16})
        c.push_back({"POLY16", points16(t, {{-1, 2}, {300, -400}}), [](const Record& r) {
                         const auto& p = as<Poly>(r);
                         ASSERT_EQ(p.points.size(), 2u);
                         EXPECT_EQ(p.points[0].x, -1);
                         EXPECT_EQ(p.points[1].y, -400);
                     }});
    // Two polygons, five points in all, then the counts 3 and 2 and the points of both in one run.
    // The point at index 4 is thus the last of the second polygon.
    c.push_back({"POLYPOLYGON", record(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 5, 3, 2, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}),
                 [](const Record& r) {
                     const auto& p = as<PolyPoly>(r);
                     EXPECT_EQ(p.counts, (std::vector<uint32_t>{3, 2}));
                     EXPECT_EQ(p.points[4].x, 5);
                 }});
    c.push_back({"POLYPOLYLINE16", [] {
                     Bytes b;
                     for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 2u, 2u}) emftest::putU32(b, v);
                     for (int16_t v : {1, 2, 3, 4}) emftest::putU16(b, uint16_t(v));
                     return emftest::record(EMR_POLYPOLYLINE16, b);
                 }(),
                 [](const Record& r) { EXPECT_EQ(as<PolyPoly>(r).points[1].y, 4); }});
    c.push_back({"POLYDRAW", [] {
                     Bytes b;
                     for (uint32_t v : {0u, 0u, 0u, 0u, 2u, 1u, 2u, 3u, 4u}) emftest::putU32(b, v);
                     b.push_back(6);
                     b.push_back(3);
                     return emftest::record(EMR_POLYDRAW, b);
                 }(),
                 [](const Record& r) {
                     const auto& p = as<PolyDraw>(r);
                     EXPECT_EQ(p.kinds, (std::vector<uint8_t>{6, 3}));
                     EXPECT_EQ(p.points[1].x, 3);
                 },
                 false});  // the padding can go without losing a field
    c.push_back({"POLYDRAW16", [] {
                     Bytes b;
                     for (uint32_t v : {0u, 0u, 0u, 0u, 1u}) emftest::putU32(b, v);
                     emftest::putU16(b, 7);
                     emftest::putU16(b, 9);
                     b.push_back(2);
                     return emftest::record(EMR_POLYDRAW16, b);
                 }(),
                 [](const Record& r) { EXPECT_EQ(as<PolyDraw>(r).points[0].y, 9); }, false});
    struct ArgCase {
        uint32_t type;
        int count;
    };
    for (ArgCase a : {ArgCase{EMR_SETWINDOWEXTEX, 2}, {EMR_SETWINDOWORGEX, 2}, {EMR_SETVIEWPORTEXTEX, 2},
                      {EMR_SETVIEWPORTORGEX, 2}, {EMR_SETPIXELV, 3}, {EMR_SETMAPMODE, 1}, {EMR_SETBKMODE, 1},
                      {EMR_SETPOLYFILLMODE, 1}, {EMR_SETSTRETCHBLTMODE, 1}, {EMR_SETTEXTALIGN, 1},
                      {EMR_SETTEXTCOLOR, 1}, {EMR_SETBKCOLOR, 1}, {EMR_MOVETOEX, 2}, {EMR_EXCLUDECLIPRECT, 4},
                      {EMR_INTERSECTCLIPRECT, 4}, {EMR_SCALEVIEWPORTEXTEX, 4}, {EMR_SCALEWINDOWEXTEX, 4},
                      {EMR_RESTOREDC, 1}, {EMR_SELECTOBJECT, 1}, {EMR_DELETEOBJECT, 1}, {EMR_ELLIPSE, 4},
                      {EMR_RECTANGLE, 4}, {EMR_ROUNDRECT, 6}, {EMR_ARC, 8}, {EMR_CHORD, 8}, {EMR_PIE, 8},
                      {EMR_LINETO, 2}, {EMR_ARCTO, 8}, {EMR_SETARCDIRECTION, 1}, {EMR_SETMITERLIMIT, 1},
                      {EMR_FILLPATH, 4}, {EMR_STROKEANDFILLPATH, 4}, {EMR_STROKEPATH, 4}, {EMR_SELECTCLIPPATH, 1},
                      {EMR_SETTEXTJUSTIFICATION, 2}}) {
        Bytes body;
        // The words count up from 100, so the last one shows whether the whole body was taken: 8
        // words end in 107, and a short or shifted read gives another value.
        for (int i = 0; i < a.count; ++i) emftest::putU32(body, uint32_t(100 + i));
        c.push_back({"ARGS", emftest::record(a.type, body), [a](const Record& r) {
                         const auto& v = as<Args>(r);
                         EXPECT_EQ(v.type, a.type);
                         ASSERT_EQ(int(v.v.size()), a.count);
                         EXPECT_EQ(v.v.back(), 100 + a.count - 1);
                     }});
    }
    // With no body the record is 8 bytes long. Cutting 4 would take away the size word that
    // truncated() writes to, so these stay out of that test.
    for (uint32_t t : {EMR_SAVEDC, EMR_BEGINPATH, EMR_ENDPATH, EMR_CLOSEFIGURE, EMR_ABORTPATH})
        c.push_back({"NOARGS", emftest::record(t, Bytes{}), [t](const Record& r) { EXPECT_EQ(as<Args>(r).type, t); },
                     false});
    // The six values go in as m11, m12, m21, m22, dx, dy. All differ, so swapping m12 and m21
    // would show: 0.5 against -0.5.
    c.push_back({"SETWORLDTRANSFORM", emftest::xformRecord(EMR_SETWORLDTRANSFORM, 2, 0.5f, -0.5f, 3, 10, 20),
                 [](const Record& r) {
                     const auto& t = as<Transform>(r);
                     EXPECT_FLOAT_EQ(t.xform.m11, 2);
                     EXPECT_FLOAT_EQ(t.xform.m21, -0.5f);
                     EXPECT_FLOAT_EQ(t.xform.dy, 20);
                 }});
    c.push_back({"MODIFYWORLDTRANSFORM", emftest::xformRecord(EMR_MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 5, 6, 3),
                 [](const Record& r) { EXPECT_EQ(as<Transform>(r).mode, 3u); }});
    c.push_back({"ANGLEARC", [] {
                     Bytes b;
                     for (uint32_t v : {50u, 60u, 25u}) emftest::putU32(b, v);
                     emftest::putF32(b, 30);
                     emftest::putF32(b, 90);
                     return emftest::record(EMR_ANGLEARC, b);
                 }(),
                 [](const Record& r) {
                     const auto& a = as<AngleArc>(r);
                     EXPECT_EQ(a.radius, 25u);
                     EXPECT_FLOAT_EQ(a.sweep, 90);
                 }});
    // The width is stored as a point: 2 is its x and the 0 after it is the unused y.
    c.push_back({"CREATEPEN", record(EMR_CREATEPEN, {3, 1, 2, 0, 0x0000FF}), [](const Record& r) {
                     const auto& p = as<Pen>(r);
                     EXPECT_EQ(p.index, 3u);
                     EXPECT_EQ(p.style, 1u);
                     EXPECT_EQ(p.width, 2u);
                     EXPECT_EQ(p.color, 0xFFu);
                 }});
    // The four zeros after the index are the offsets and sizes of a pattern bitmap that is absent
    // here. The 2 near the end counts the dash entries 5 and 5; with the last one cut off, that
    // count no longer fits and the record is refused.
    c.push_back({"EXTCREATEPEN", record(EMR_EXTCREATEPEN, {4, 0, 0, 0, 0, 0x10002, 7, 0, 0x00FF00, 0, 2, 5, 5}),
                 [](const Record& r) {
                     const auto& p = as<Pen>(r);
                     EXPECT_EQ(p.index, 4u);
                     EXPECT_EQ(p.width, 7u);
                     EXPECT_EQ(p.color, 0xFF00u);
                 }});
    c.push_back({"CREATEBRUSHINDIRECT", record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x123456, 0}), [](const Record& r) {
                     EXPECT_EQ(as<Brush>(r).index, 2u);
                     EXPECT_EQ(as<Brush>(r).color, 0x123456u);
                 }});
    c.push_back({"EXTCREATEFONTINDIRECTW", emftest::fontRecord(5, -24, u"宋体", 450, 700, 134), [](const Record& r) {
                     const auto& f = as<Font>(r);
                     EXPECT_EQ(f.index, 5u);
                     EXPECT_EQ(f.height, -24);
                     EXPECT_EQ(f.escapement, 450);
                     EXPECT_EQ(f.weight, 700);
                     EXPECT_EQ(f.charset, 134);
                     EXPECT_EQ(f.face, u"宋体");
                 },
                 true});
    c.push_back({"EXTTEXTOUTW", emftest::textRecord(10, 20, u"Abc", {7, 8, 9}, 4, 1, 2, 3, 4), [](const Record& r) {
                     const auto& t = as<Text>(r);
                     EXPECT_EQ(t.text, u"Abc");
                     EXPECT_EQ(t.dx, (std::vector<int32_t>{7, 8, 9}));
                     EXPECT_EQ(t.reference.y, 20);
                     EXPECT_EQ(t.options, 4u);
                     EXPECT_EQ(t.rect.bottom, 4);
                 }});
    c.push_back({"EXTTEXTOUTA", [] {
                     Bytes r = emftest::textRecord(1, 2, u"", {}, 0);
                     // Same layout with single-byte text "Hi".
                     Bytes b(r.begin() + 8, r.end());
                     // The first 8 bytes, type and size, were dropped above and record() sets new
                     // ones. The count at byte 44 of a record is therefore at 36 here. The letters
                     // go at the end, where the offset of the empty string already points.
                     b[36] = 2;
                     b.push_back('H');
                     b.push_back('i');
                     return emftest::record(EMR_EXTTEXTOUTA, b);
                 }(),
                 [](const Record& r) {
                     const auto& t = as<Text>(r);
                     EXPECT_FALSE(t.wide);
                     EXPECT_EQ(t.bytes, "Hi");
                 }});
    c.push_back({"SMALLTEXTOUT", [] {
                     Bytes b;
                     for (uint32_t v : {5u, 6u, 2u, 0x300u, 1u}) emftest::putU32(b, v);  // no rect, 8-bit
                     emftest::putF32(b, 1);
                     emftest::putF32(b, 1);
                     b.push_back('o');
                     b.push_back('k');
                     return emftest::record(EMR_SMALLTEXTOUT, b);
                 }(),
                 [](const Record& r) {
                     const auto& t = as<Text>(r);
                     EXPECT_EQ(t.bytes, "ok");
                     EXPECT_FALSE(t.hasRect);
                 },
                 false});
    c.push_back({"STRETCHDIBITS", emftest::stretchDibRecord(10, 20, 40, 30, 4, 2), [](const Record& r) {
                     const auto& b = as<Blit>(r);
                     ASSERT_TRUE(b.hasSource);
                     EXPECT_EQ(b.destWidth, 40);
                     EXPECT_EQ(b.source.bitmap.Width, 4);
                     EXPECT_EQ(b.source.bitmap.Height, 2);
                     // Top-left quadrant red, bottom-right yellow (rows top-down after decoding).
                     EXPECT_EQ(b.source.bitmap.PixelColor(0, 0) & 0xFFFFFF, 0xFF0000u);
                     EXPECT_EQ(b.source.bitmap.PixelColor(3, 1) & 0xFFFFFF, 0xFFFF00u);
                 }});
    c.push_back({"BITBLT without source", [] {
                     Bytes b;
                     for (int i = 0; i < 4; ++i) emftest::putU32(b, 0);
                     for (uint32_t v : {1u, 2u, 30u, 40u, 0x00F00021u, 0u, 0u}) emftest::putU32(b, v);
                     for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) emftest::putF32(b, f);
                     // The last four of these six words are the offsets and sizes of the bitmap
                     // header and bits. All zero means that the record brings no bitmap, which is
                     // allowed for a raster operation that needs no source.
                     for (int i = 0; i < 6; ++i) emftest::putU32(b, 0);
                     return emftest::record(EMR_BITBLT, b);
                 }(),
                 [](const Record& r) {
                     const auto& b = as<Blit>(r);
                     EXPECT_FALSE(b.hasSource);
                     EXPECT_EQ(b.destHeight, 40);
                     EXPECT_EQ(b.rop, 0x00F00021u);
                 }});
    // For this kind brushOrMode is the brush's index; in the clip record below the same field
    // holds the combining mode.
    c.push_back({"FILLRGN", emftest::regionRecord(EMR_FILLRGN, 3, {{1, 2, 3, 4}, {5, 6, 7, 8}}), [](const Record& r) {
                     const auto& g = as<Region>(r);
                     EXPECT_EQ(g.brushOrMode, 3u);
                     ASSERT_EQ(g.rects.size(), 2u);
                     EXPECT_EQ(g.rects[1].bottom, 8);
                 }});
    c.push_back({"EXTSELECTCLIPRGN", emftest::regionRecord(EMR_EXTSELECTCLIPRGN, 5, {{1, 2, 3, 4}}),
                 [](const Record& r) { EXPECT_EQ(as<Region>(r).rects[0].left, 1); }});
    return c;
}

}  // namespace

TEST(EmfParser, EveryRecordKindDecodesFromItsBytes)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Record r;
        ASSERT_NO_THROW(r = DecodeRecord(viewOf(c.bytes)));
        c.check(r);
    }
}

TEST(EmfParser, EveryRecordCutShortIsRefused)
{
    for (const Case& c : cases()) {
        if (!c.truncationFails) continue;
        SCOPED_TRACE(c.name);
        // Losing 4 bytes takes a part of the last field; the second cut leaves just type and size.
        // In both the size word is right again, so the refusal has to come from the field checks.
        EXPECT_THROW(DecodeRecord(viewOf(truncated(c.bytes, 4))), EmfRecordError);
        EXPECT_THROW(DecodeRecord(viewOf(truncated(c.bytes, c.bytes.size() - 8))), EmfRecordError);
    }
}

TEST(EmfParser, CountsAndOffsetsBeyondTheRecordAreRefused)
{
    using emftest::record;
    struct Bad {
        const char* name;
        Bytes bytes;
    };
    Bytes text = emftest::textRecord(0, 0, u"ab", {1, 2});
    Bytes hugeText = text;
    hugeText[44] = 0xFF;  // nChars
    hugeText[47] = 0x7F;
    Bytes farString = text;
    farString[48] = 0xF0;  // offString past the end
    Bytes farDx = text;
    farDx[72] = 0xF0;  // offDx past the end
    Bytes dib = emftest::stretchDibRecord(0, 0, 10, 10, 4, 4);
    Bytes dibFarBits = dib;
    dibFarBits[57] = 0xFF;  // offBitsSrc
    Bytes dibHuge = dib;
    // A row length worked out from this width in 32 bits would overflow and could come out small
    // enough to pass.
    for (size_t i = 84; i < 87; ++i) dibHuge[i] = 0xFF;  // biWidth 0x7FFFFFFF
    dibHuge[87] = 0x7F;
    Bytes dibShortBits = dib;
    // Rows of a bitmap are padded to four bytes, so the four rows need at least 16 bytes whatever
    // the colour depth.
    dibShortBits[60] = 4;  // cbBitsSrc smaller than the rows
    dibShortBits[61] = 0;
    Bytes region = emftest::regionRecord(EMR_FILLRGN, 1, {{1, 2, 3, 4}});
    Bytes regionCount = region;
    // The count becomes 0x40000001. Times 16 bytes a rectangle this is 0x400000010, which in 32
    // bits is 16, just the size of the one rectangle present: a check that multiplies in 32 bits
    // would let it through.
    regionCount[32 + 8 + 3] = 0x40;  // nCount
    // Some counts are chosen to wrap: 0x40000000 counts of 4 bytes come to 0 in 32 bits, and
    // 0xFFFFFFFF points of 4 bytes to 0xFFFFFFFC, where an added offset wraps again. In the
    // polygon that does not add up, the total says 3 but the counts 1 and 1 make 2.
    const std::vector<Bad> bad = {
        {"points past the end", record(EMR_POLYLINE, {0, 0, 0, 0, 0x10000000, 1, 2})},
        {"points count wraps", record(EMR_POLYLINE16, {0, 0, 0, 0, 0xFFFFFFFF, 1})},
        {"polygon counts do not add up", record(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 3, 1, 1, 1, 1, 2, 2, 3, 3})},
        {"polygon count past the end", record(EMR_POLYPOLYLINE, {0, 0, 0, 0, 0x40000000, 0, 1})},
        {"pen style entries past the end", record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 100})},
        {"text count", hugeText},
        {"text offset", farString},
        {"dx offset", farDx},
        {"bitmap bits offset", dibFarBits},
        {"bitmap size", dibHuge},
        {"bitmap bits short", dibShortBits},
        {"region count", regionCount},
        {"font shorter than LOGFONTW", record(EMR_EXTCREATEFONTINDIRECTW, {1, 2, 3})},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // The kind of exception matters: a failed allocation or a plain range error would not
        // count, so sizes must be checked before memory is asked for.
        EXPECT_THROW(DecodeRecord(viewOf(b.bytes)), EmfRecordError);
    }
}

TEST(EmfParser, ReaderChecksTheHeaderAndStopsAtASizeItCannotTrust)
{
    const Bytes good = emftest::metafile({emftest::record(EMR_SAVEDC, Bytes{}), emftest::record(EMR_SETBKMODE, {1})});
    {
        EmfRecordReader reader(good);
        EXPECT_EQ(reader.header().handles, 8);
        EXPECT_EQ(reader.header().bounds.right, 600);
        std::vector<uint32_t> types;
        RecordView v;
        while (reader.next(v)) types.push_back(v.type);
        // metafile() puts the header in front and the end record behind, and next() hands out both
        // before it returns false.
        EXPECT_EQ(types, (std::vector<uint32_t>{EMR_HEADER, EMR_SAVEDC, EMR_SETBKMODE, EMR_EOF}));
    }
    Bytes notEmf = good;
    // The signature starts at byte 40, after type, size, bounds and frame; the next check stops
    // the file just before it.
    notEmf[40] = 'X';
    EXPECT_THROW(EmfRecordReader{notEmf}, EmfRecordError);
    EXPECT_THROW(EmfRecordReader(Bytes(good.begin(), good.begin() + 40)), EmfRecordError);
    Bytes bigHeader = good;
    bigHeader[4] = 0xFF;
    bigHeader[5] = 0xFF;
    EXPECT_THROW(EmfRecordReader{bigHeader}, EmfRecordError);

    // 0 would keep the reader in one place for good, 6 is less than type and size need, 13 is no
    // multiple of four, and 0x7FFFFFF0 runs past the end of the file.
    for (uint32_t badSize : {0u, 6u, 13u, 0x7FFFFFF0u}) {
        SCOPED_TRACE(badSize);
        Bytes damaged = good;
        const size_t second = 88;  // the SAVEDC record after the header
        for (int i = 0; i < 4; ++i) damaged[second + 4 + size_t(i)] = uint8_t(badSize >> (8 * i));
        EmfRecordReader reader(damaged);
        RecordView v;
        size_t n = 0;
        while (reader.next(v)) {
            ASSERT_LE(v.offset + v.bytes.size(), damaged.size());
            ++n;
        }
        EXPECT_EQ(n, 1u);  // only the header
    }
    // A file cut in the middle of a record ends before it.
    Bytes cut(good.begin(), good.end() - 6);
    // The end record is 20 bytes long and keeps 14 of them, so header, SAVEDC and SETBKMODE are
    // left.
    EmfRecordReader reader(cut);
    RecordView v;
    size_t n = 0;
    while (reader.next(v)) ++n;
    EXPECT_EQ(n, 3u);
}

TEST(EmfParser, ColorRefsAndPaletteIndexes)
{
    // A COLORREF has red in its low byte, so 11, 22, 33 are read from the right.
    EXPECT_EQ(RgbOfColorRef(0x00332211), 0x112233u);
    EXPECT_EQ(RgbOfColorRef(0x0100000D), 0xFF0000u);  // palette 13: red
    // A top byte of 1 makes the rest a palette index. 0x13 is 19, the last of the 20 stock
    // entries; 0x99 is beyond them and gives black.
    EXPECT_EQ(RgbOfColorRef(0x01000013), 0xFFFFFFu);
    EXPECT_EQ(RgbOfColorRef(0x01000099), 0u);
}
