/*
 * Reads PDF documents through qpdf and changes them by appending an incremental update, leaving
 * the original bytes untouched so that earlier signatures still match theirs. An Update takes new
 * object numbers, collects object bodies as text, and writes them with a cross-reference section
 * that points back to the previous one. A signature is written with placeholders first; the byte
 * range is then filled in, the bytes around the gap are signed, and the result goes into the gap
 * as hex. Watermarks use the same route without that last stage. Removing a signature cuts the
 * newest update off again.
 */
#include "softca/PdfUpdate.h"

#include "platform/pdf_structure.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <zlib.h>

#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <stdexcept>

namespace softca::pdf {

namespace {

// ---- reading ----

struct Opened {
    // qpdf reads the caller's buffer without copying it, so the string passed in must outlive this
    // object.
    QPDF q;
    explicit Opened(const std::string& pdf)
    {
        q.setSuppressWarnings(true);
        q.processMemoryFile("document", pdf.data(), pdf.size());
    }
};

// Walks the pages without recursion (see platform::forEachPdfPage); a broken page tree is a
// damaged document.
void forEachPage(QPDF& q, bool release, const std::function<bool(QPDFObjectHandle&, int)>& visit)
{
    // visit returns false to stop the walk. Its number is negative for a page object met for the
    // first time, otherwise the index at which the same object appeared before. With release set,
    // a page must not be used after its visit.
    try {
        platform::forEachPdfPage(q, visit, release);
    } catch (const platform::PdfPageTreeError& e) {
        throw DamagedPdf(e.what());
    }
}

void openOrThrow(QPDF& q, const std::string& pdf)
{
    q.setSuppressWarnings(true);
    q.processMemoryFile("document", pdf.data(), pdf.size());
    // The update writes its strings and streams in plain form, which a reader of an encrypted
    // document would try to decrypt. Functions that merely read go through Opened and skip this
    // check.
    if (q.isEncrypted()) throw std::runtime_error("encrypted PDF documents cannot be changed");
}

// Offset of the newest cross-reference section and whether it is a stream.
struct XrefStart {
    long long offset = 0;
    bool stream = false;
};

// The offset found here becomes /Prev of the update, and the kind of section decides which kind
// the update writes.
XrefStart lastXref(const std::string& pdf)
{
    // The last startxref must lie within the final 2048 bytes: in a file of 10000 bytes one at
    // 7000 is refused, since 7000 < 7952.
    const size_t from = pdf.size() > 2048 ? pdf.size() - 2048 : 0;
    const size_t p = pdf.rfind("startxref", std::string::npos);
    if (p == std::string::npos || p < from) throw DamagedPdf("PDF without startxref");
    size_t i = p + 9;
    while (i < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[i]))) ++i;
    long long offset = 0;
    // from_chars skips no white space, hence the loop before it. Missing digits and a number too
    // large for long long both come back as an error code.
    auto [end, ec] = std::from_chars(pdf.data() + i, pdf.data() + pdf.size(), offset);
    if (ec != std::errc() || offset < 0 || static_cast<size_t>(offset) >= pdf.size())
        throw DamagedPdf("PDF with a damaged startxref");
    XrefStart x;
    x.offset = offset;
    if (pdf.compare(static_cast<size_t>(offset), 4, "xref") == 0) return x;
    // "n g obj" of a cross-reference stream.
    size_t j = static_cast<size_t>(offset);
    // Both lambdas move the shared position j; this one also tells whether there was at least one
    // digit, so "12 0 obj" passes and "12 obj" does not.
    auto skipDigits = [&] {
        const size_t s = j;
        while (j < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[j]))) ++j;
        return j > s;
    };
    auto skipSpace = [&] {
        while (j < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[j]))) ++j;
    };
    if (skipDigits()) {
        skipSpace();
        if (skipDigits()) {
            skipSpace();
            if (pdf.compare(j, 3, "obj") == 0) {
                x.stream = true;
                return x;
            }
        }
    }
    throw DamagedPdf("PDF whose startxref points at no cross-reference data");
}

// unparse writes the name with its special characters escaped, so a key such as "/A B" comes out
// as "/A#20B" and stays one name.
std::string nameText(const std::string& key) { return QPDFObjectHandle::newName(key).unparse(); }

// Objects made by an update have generation 0; objects already in the file go through the overload
// below, which keeps their own generation.
std::string ref(int num) { return std::to_string(num) + " 0 R"; }
std::string ref(QPDFObjectHandle oh) { return std::to_string(oh.getObjectID()) + " " + std::to_string(oh.getGeneration()) + " R"; }

std::string num(double v)
{
    char b[64];
    // PDF numbers have no exponent form, so fixed notation is used and then shortened: 12.5 gives
    // "12.5000" and then "12.5", 100 gives "100.", then "100". A tiny negative such as -0.00001
    // would end as "-0" and is turned into "0".
    std::snprintf(b, sizeof b, "%.4f", v);
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// A dictionary's entries, with some replaced or added.
std::string dictText(QPDFObjectHandle dict, const std::map<std::string, std::string>& overrides)
{
    std::string out = "<<";
    // Anything but a dictionary counts as empty, so a missing dictionary yields just the overrides
    // and callers need no separate case.
    if (dict.isDictionary()) {
        for (const auto& key : dict.getKeys()) {
            if (overrides.count(key)) continue;
            // An indirect value is written as its reference, so the objects below the dictionary
            // are shared with the original and not copied.
            out += " " + nameText(key) + " " + dict.getKey(key).unparse();
        }
    }
    for (const auto& [key, value] : overrides) out += " " + nameText(key) + " " + value;
    out += " >>";
    return out;
}

std::string arrayItems(QPDFObjectHandle array)
{
    std::string out;
    if (array.isArray()) {
        // Each item ends with a space, so a caller can append one more reference directly: two
        // kids become "5 0 R 7 0 R ". A missing array gives an empty text.
        for (int i = 0; i < array.getArrayNItems(); ++i) out += array.getArrayItem(i).unparse() + " ";
    }
    return out;
}

std::string deflate(const std::string& data)
{
    // size goes in as the room available, which compressBound makes large enough for the worst
    // case, and comes back as the length used; the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), 6) != Z_OK)
        throw std::runtime_error("compression failed");
    out.resize(size);
    return out;
}

std::string textString(const std::string& utf8)
{
    bool ascii = true;
    for (unsigned char c : utf8)
        if (c >= 0x80 || c < 0x20) ascii = false;
    if (ascii) return QPDFObjectHandle::newString(utf8).unparse();
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (QChar c : s) {
        const unsigned u = c.unicode();
        out += hex[(u >> 12) & 15];
        out += hex[(u >> 8) & 15];
        out += hex[(u >> 4) & 15];
        out += hex[u & 15];
    }
    out += ">";
    return out;
}

std::string nowPdfDate()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The time is taken in UTC to match the Z at the end of the format.
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "D:%Y%m%d%H%M%SZ", &tm);
    return b;
}

// Collects the new and changed objects of one update and writes it.
class Update {
public:
    // Keeps references to the document's bytes and its QPDF, so both must outlive the update.
    Update(const std::string& pdf, QPDF& q) : pdf_(pdf), q_(q)
    {
        xref_ = lastXref(pdf);
        trailer_ = q.getTrailer();
        long long size = trailer_.getKey("/Size").isInteger() ? trailer_.getKey("/Size").getIntValue() : 0;
        // Past every object the file has (QPDF::getObjectCount would read them all).
        const auto xref = q.getXRefTable();
        // /Size can be lower than the numbers in use. With /Size 40 and an object 57 in the table,
        // new numbers start at 58, so no existing object is replaced by accident.
        if (!xref.empty()) size = std::max<long long>(size, static_cast<long long>(xref.rbegin()->first.getObj()) + 1);
        next_ = static_cast<int>(size);
    }

    // Numbers can be taken before the bodies exist, which lets new objects refer to one another in
    // any order.
    int allocate() { return next_++; }

    void put(int number, int generation, std::string body)
    {
        // A second body for the same number replaces the first. Changes are not merged, so what
        // one object needs must be gathered into a single put.
        objects_[number] = {generation, std::move(body)};
    }
    void put(QPDFObjectHandle existing, std::string body)
    {
        put(existing.getObjectID(), existing.getGeneration(), std::move(body));
    }
    static std::string stream(const std::string& dict, const std::string& data)
    {
        // The dictionary must already carry /Length equal to data.size(); the line break before
        // endstream is not counted in it.
        return dict + "\nstream\n" + data + "\nendstream";
    }

    // Calls f(first, end, count) for each run of consecutive object numbers.
    template <class Map, class F>
    static void forEachRun(const Map& offsets, F f)
    {
        // Numbers 5, 6 and 9 give two calls, one for 5 with count 2 and one for 9 with count 1.
        // The map keeps them sorted, which this grouping needs.
        for (auto it = offsets.begin(); it != offsets.end();) {
            auto run = it;
            int count = 0;
            while (run != offsets.end() && run->first == it->first + count) {
                ++run;
                ++count;
            }
            f(it, run, count);
            it = run;
        }
    }

    // Writes the update after the original bytes; records where each object starts.
    std::string write()
    {
        size_t bodies = 0;
        for (const auto& entry : objects_) bodies += entry.second.second.size() + 48;
        std::string out;
        // Reserving up front avoids regrowing a string that holds the whole document.
        out.reserve(pdf_.size() + 1 + bodies + objects_.size() * 24 + 4096);  // the xref's 20-byte lines too
        out = pdf_;
        // "n g obj" has to start on a line of its own, and the original may end right after %%EOF.
        if (out.empty() || (out.back() != '\n' && out.back() != '\r')) out += "\n";
        std::map<int, std::pair<int, long long>> offsets;  // number -> (generation, offset)
        for (const auto& [number, object] : objects_) {
            offsets[number] = {object.first, static_cast<long long>(out.size())};
            starts_[number] = out.size();
            out += std::to_string(number) + " " + std::to_string(object.first) + " obj\n";
            // Remembered so that appendSignature can find its placeholders again in the finished
            // text.
            bodyStarts_[number] = out.size();
            out += object.second;
            out += "\nendobj\n";
        }
        // A reader starts from the newest trailer, so it must name the catalog itself; /Prev leads
        // on to the objects this update does not touch.
        std::string tail = " /Root " + trailer_.getKey("/Root").unparse();
        if (trailer_.hasKey("/Info")) tail += " /Info " + trailer_.getKey("/Info").unparse();
        if (trailer_.hasKey("/ID")) tail += " /ID " + trailer_.getKey("/ID").unparse();
        tail += " /Prev " + std::to_string(xref_.offset);

        // The update keeps to the kind of cross-reference the document already uses.
        if (!xref_.stream) {
            const long long xrefAt = static_cast<long long>(out.size());
            out += "xref\n";
            forEachRun(offsets, [&](auto it, auto run, int count) {
                out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
                for (auto e = it; e != run; ++e) {
                    char line[32];
                    // An entry is exactly 20 bytes, 10 + 1 + 5 + 1 + 1 + 2, because readers
                    // compute its position from the object number.
                    std::snprintf(line, sizeof line, "%010lld %05d n\r\n", e->second.second, e->second.first);
                    out += line;
                }
            });
            out += "trailer\n<< /Size " + std::to_string(next_) + tail + " >>\n";
            out += "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
        } else {
            // The cross-reference stream is an object too: it takes its number before /Size is
            // written, and it lists itself among the offsets.
            const int xrefNumber = next_++;
            const long long xrefAt = static_cast<long long>(out.size());
            offsets[xrefNumber] = {0, xrefAt};
            std::string index, data;
            forEachRun(offsets, [&](auto it, auto run, int count) {
                index += std::to_string(it->first) + " " + std::to_string(count) + " ";
                for (auto e = it; e != run; ++e) {
                    const unsigned long long off = static_cast<unsigned long long>(e->second.second);
                    data += static_cast<char>(1);
                    // A row has 7 bytes to match /W [1 4 2]: the type, the offset and the
                    // generation, high byte first. Offset 0x12345 is stored as 00 01 23 45.
                    for (int s = 24; s >= 0; s -= 8) data += static_cast<char>((off >> s) & 0xff);
                    data += static_cast<char>((e->second.first >> 8) & 0xff);
                    data += static_cast<char>(e->second.first & 0xff);
                }
            });
            // Four bytes hold no larger offset. The stream comes last in the file, so testing its
            // offset covers the objects before it.
            if (xrefAt > 0xffffffffLL) throw std::runtime_error("PDF too large for this update");
            // Drops the trailing space. The text cannot be empty, since the stream's own entry is
            // in it.
            index.pop_back();
            out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(next_) +
                   " /Index [" + index + "] /W [1 4 2]" + tail + " /Length " + std::to_string(data.size()) +
                   " >>\nstream\n" + data + "\nendstream\nendobj\n";
            out += "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
        }
        return out;
    }

    // An offset into the text returned by write, and so of use only after write; a number that was
    // not written makes at() throw.
    size_t bodyStart(int number) const { return bodyStarts_.at(number); }

private:
    const std::string& pdf_;
    QPDF& q_;
    XrefStart xref_;
    QPDFObjectHandle trailer_;
    // One past the highest number in use, which is also what /Size has to be.
    int next_ = 1;
    // Object number to its generation and body, without the "obj" and "endobj" lines.
    std::map<int, std::pair<int, std::string>> objects_;
    std::map<int, size_t> starts_;
    std::map<int, size_t> bodyStarts_;
};

// Writes the image as an RGB image with a soft mask; returns the image's object number.
int putImage(Update& u, const RgbaImage& image)
{
    // Three bytes of colour and one of alpha per pixel: 200 x 100 needs 60000 and 20000. The
    // dictionaries below promise these sizes to the reader. Casting the width first keeps the
    // product from overflowing int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3 ||
        image.alpha.size() != static_cast<size_t>(image.width) * image.height)
        throw std::runtime_error("bad stamp image");
    // PDF keeps transparency in a separate grey image, which the colour image names as its /SMask.
    const int mask = u.allocate();
    const int img = u.allocate();
    const std::string maskData = deflate(image.alpha);
    u.put(mask, 0,
          Update::stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                             std::to_string(image.height) +
                             " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                             std::to_string(maskData.size()) + " >>",
                         maskData));
    const std::string rgbData = deflate(image.rgb);
    u.put(img, 0,
          Update::stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                             std::to_string(image.height) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask " + ref(mask) +
                             " /Length " + std::to_string(rgbData.size()) + " >>",
                         rgbData));
    return img;
}

PageBox boxOf(QPDFPageObjectHelper& page)
{
    // The crop box is what a viewer shows. The media box steps in when the crop box is not a
    // rectangle; if neither is one, the defaults of PageBox remain.
    QPDFObjectHandle box = page.getCropBox(false, false);
    if (!box.isRectangle()) box = page.getMediaBox(false);
    PageBox b;
    if (box.isRectangle()) {
        const auto r = box.getArrayAsRectangle();
        // The two corners may be given in either order, so they are sorted here and later code can
        // rely on x0 <= x1 and y0 <= y1.
        b.x0 = std::min(r.llx, r.urx);
        b.y0 = std::min(r.lly, r.ury);
        b.x1 = std::max(r.llx, r.urx);
        b.y1 = std::max(r.lly, r.ury);
    }
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isNumber()) {
        const double turns = std::round(rotate.getNumericValue() / 90.0);
        // The angle is brought to 0, 90, 180 or 270: -90 is -1 turn, which becomes 3 and so 270,
        // and 450 is 5 turns, hence 90. The bound comes first because converting a huge double to
        // int is undefined.
        if (std::isfinite(turns) && std::abs(turns) < 1e6) b.rotate = ((static_cast<int>(turns) % 4 + 4) % 4) * 90;
    }
    return b;
}

// A rectangle given on the shown page, in the page's own coordinates.
struct UserRect {
    double x0, y0, x1, y1;
};
UserRect fromShown(const PageBox& box, double u, double v, double w, double h)
{
    // u and v count from the lower left of the page as shown. On a 595 x 842 page turned by 90, a
    // stamp at 10, 20 of 100 x 50 becomes x 525 to 575 and y 10 to 110: width and height change
    // places, and the page's right edge is the shown bottom.
    switch (box.rotate) {
    case 90: return {box.x1 - v - h, box.y0 + u, box.x1 - v, box.y0 + u + w};
    case 180: return {box.x1 - u - w, box.y1 - v - h, box.x1 - u, box.y1 - v};
    case 270: return {box.x0 + v, box.y1 - u - w, box.x0 + v + h, box.y1 - u};
    default: return {box.x0 + u, box.y0 + v, box.x0 + u + w, box.y0 + v + h};
    }
}

// The appearance matrix that turns a form back against the page's turn.
std::string uprightMatrix(int rotate)
{
    // A page turned clockwise by 90 needs its stamp turned counterclockwise by 90. No shift is
    // needed, since a viewer fits the transformed box into the annotation's /Rect.
    switch (rotate) {
    case 90: return " /Matrix [0 1 -1 0 0 0]";
    case 180: return " /Matrix [-1 0 0 -1 0 0]";
    case 270: return " /Matrix [0 -1 1 0 0 0]";
    default: return {};
    }
}

void visitFields(QPDFObjectHandle field, const std::string& inheritedType, std::set<QPDFObjGen>& seen,
                 const std::function<void(QPDFObjectHandle, const std::string&)>& visit, int depth = 0)
{
    // Damaged forms can nest without end. Indirect fields are visited once, which breaks cycles,
    // and the depth limit stops the recursion in other cases.
    if (depth > 32 || !field.isDictionary()) return;
    if (field.isIndirect() && !seen.insert(field.getObjGen()).second) return;
    // A kid without its own /FT takes the parent's type, so a signature type set on a parent still
    // reaches the kids.
    const std::string type = field.getKey("/FT").isName() ? field.getKey("/FT").getName() : inheritedType;
    visit(field, type);
    QPDFObjectHandle kids = field.getKey("/Kids");
    if (kids.isArray())
        for (int i = 0; i < kids.getArrayNItems(); ++i) visitFields(kids.getArrayItem(i), type, seen, visit, depth + 1);
}

int countInQpdf(QPDF& q)
{
    QPDFObjectHandle acro = q.getRoot().getKey("/AcroForm");
    if (!acro.isDictionary()) return 0;
    QPDFObjectHandle fields = acro.getKey("/Fields");
    if (!fields.isArray()) return 0;
    int count = 0;
    std::set<QPDFObjGen> seen;
    for (int i = 0; i < fields.getArrayNItems(); ++i)
        visitFields(fields.getArrayItem(i), "", seen, [&](QPDFObjectHandle f, const std::string& type) {
            // A signature field without a value is a blank waiting to be signed and does not
            // count.
            if (type == "/Sig" && f.getKey("/V").isDictionary()) ++count;
        });
    return count;
}

std::set<std::string> fieldNames(QPDF& q)
{
    std::set<std::string> names;
    QPDFObjectHandle acro = q.getRoot().getKey("/AcroForm");
    if (!acro.isDictionary()) return names;
    QPDFObjectHandle fields = acro.getKey("/Fields");
    if (!fields.isArray()) return names;
    std::set<QPDFObjGen> seen;
    for (int i = 0; i < fields.getArrayNItems(); ++i)
        visitFields(fields.getArrayItem(i), "", seen, [&](QPDFObjectHandle f, const std::string&) {
            // Collects partial names from all levels of the tree, not just the top one where the
            // new field goes; a name found deeper is avoided as well.
            if (f.getKey("/T").isString()) names.insert(f.getKey("/T").getUTF8Value());
        });
    return names;
}

// Adds the field reference to the form: rewrites the form dictionary (or the catalog holding it)
// and an indirect field array.
void addFieldToForm(Update& u, QPDF& q, int fieldNumber)
{
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle acro = root.getKey("/AcroForm");
    std::string fieldsText;
    QPDFObjectHandle fields = acro.isDictionary() ? acro.getKey("/Fields") : QPDFObjectHandle::newNull();
    // A field array that is its own object is replaced under its number, and the form goes on
    // referring to it. Otherwise the longer array is written into the form itself.
    if (fields.isArray() && fields.isIndirect()) {
        u.put(fields, "[ " + arrayItems(fields) + ref(fieldNumber) + " ]");
        fieldsText = ref(fields);
    } else {
        fieldsText = "[ " + arrayItems(fields) + ref(fieldNumber) + " ]";
    }
    // The flags 3 say that signatures exist (1) and that the file should be changed by appending
    // only (2).
    const std::string formText = dictText(acro, {{"/Fields", fieldsText}, {"/SigFlags", "3"}});
    // A form with its own number is rewritten alone. A direct or missing one lives inside the
    // catalog, so the catalog is rewritten around it.
    if (acro.isDictionary() && acro.isIndirect())
        u.put(acro, formText);
    else
        u.put(root, dictText(root, {{"/AcroForm", formText}}));
}

}  // namespace

std::vector<PageBox> pageBoxes(const std::string& pdf)
{
    Opened o(pdf);
    std::vector<PageBox> boxes;
    forEachPage(o.q, /*release=*/true, [&](QPDFObjectHandle& page, int first) {
        if (first >= 0) {
            // A page object listed twice still gets its own entry, so an index into the result
            // equals the page number.
            boxes.push_back(boxes[static_cast<size_t>(first)]);
        } else {
            QPDFPageObjectHelper helper(page);
            boxes.push_back(boxOf(helper));
        }
        return true;
    });
    return boxes;
}

std::string appendSignature(const std::string& pdf, const SignRequest& r)
{
    if (!r.sign) throw std::runtime_error("no signer");
    QPDF q;
    openOrThrow(q, pdf);
    // The pages up to the one sealed.
    QPDFObjectHandle pageObj;
    int seen = 0;
    // The page is used after the walk, so it must not be released. If the document has too few
    // pages, pageObj stays unset and the check below throws; a negative number would stop at the
    // first page and is therefore tested by itself.
    forEachPage(q, /*release=*/false, [&](QPDFObjectHandle& p, int) {
        if (seen++ < r.page) return true;
        pageObj = p;
        return false;
    });
    if (r.page < 0 || !pageObj.isDictionary()) throw std::runtime_error("no such page");
    QPDFPageObjectHelper page(pageObj);
    const PageBox box = boxOf(page);

    Update u(pdf, q);
    // The numbers are taken first because the field refers to the signature and the appearance
    // before their bodies are written.
    const int sigNumber = u.allocate();
    const int fieldNumber = u.allocate();
    const int apNumber = u.allocate();
    const int image = putImage(u, r.stamp);

    // Signature value with room for the DER.
    const std::string byteRangeHolder = "/ByteRange [0 0000000000 0000000000 0000000000]";
    // Two hex digits for each reserved byte. The length of both placeholders is final: they are
    // overwritten in place, after the offsets have been recorded.
    const std::string contentsHolder = "/Contents <" + std::string(r.signatureSpace * 2, '0') + ">";
    std::string sig = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached " + byteRangeHolder +
                      " " + contentsHolder + " /M " +
                      QPDFObjectHandle::newString(r.signingTime.empty() ? nowPdfDate() : r.signingTime).unparse();
    if (!r.signerName.empty()) sig += " /Name " + textString(r.signerName);
    if (!r.reason.empty()) sig += " /Reason " + textString(r.reason);
    sig += " >>";
    u.put(sigNumber, 0, sig);

    // Field name not taken yet.
    const auto names = fieldNames(q);
    // Counting signed fields gives a likely free number, and the loop settles it: with one seal
    // and a blank field named Signature2, n starts at 2 and the result is Signature3.
    int n = countInQpdf(q) + 1;
    std::string fieldName;
    do {
        fieldName = "Signature" + std::to_string(n++);
    } while (names.count(fieldName));

    const UserRect at = fromShown(box, r.x, r.y, r.width, r.height);
    const std::string rect = "[" + num(at.x0) + " " + num(at.y0) + " " + num(at.x1) + " " + num(at.y1) + "]";
    // kSealWidgetHead has to stay the literal start of the widget, because showStampsAsAnnotations
    // searches the bytes for it. The flags 132 are print (4) and locked (128).
    u.put(fieldNumber, 0,
          std::string("<< ") + kSealWidgetHead + "/F 132 /T " + QPDFObjectHandle::newString(fieldName).unparse() +
              " /V " + ref(sigNumber) + " /P " + ref(pageObj) + " /Rect " + rect + " /AP << /N " + ref(apNumber) +
              " >> >>");
    // An image fills the unit square, so the matrix stretches it to the stamp's size; the box of
    // the form has the same size.
    const std::string apContent = "q " + num(r.width) + " 0 0 " + num(r.height) + " 0 0 cm /Im0 Do Q";
    u.put(apNumber, 0,
          Update::stream("<< /Type /XObject /Subtype /Form /BBox [0 0 " + num(r.width) + " " + num(r.height) +
                             "]" + uprightMatrix(box.rotate) + " /Resources << /XObject << /Im0 " + ref(image) + " >> >> /Length " +
                             std::to_string(apContent.size()) + " >>",
                         apContent));

    // The page lists the widget.
    QPDFObjectHandle annots = pageObj.getKey("/Annots");
    // As with the form's fields, an array with its own number is replaced alone and the page
    // object stays as it is; otherwise the page is rewritten with the longer list.
    if (annots.isArray() && annots.isIndirect()) {
        u.put(annots, "[ " + arrayItems(annots) + ref(fieldNumber) + " ]");
    } else {
        u.put(pageObj, dictText(pageObj, {{"/Annots", "[ " + arrayItems(annots) + ref(fieldNumber) + " ]"}}));
    }
    addFieldToForm(u, q, fieldNumber);

    std::string out = u.write();

    // Byte range around the contents, then the signature into its place.
    const size_t sigAt = u.bodyStart(sigNumber);
    // The search starts at the signature's own body, so the same text in the original document or
    // in another object is not hit.
    const size_t brAt = out.find(byteRangeHolder, sigAt);
    const size_t ctAt = out.find(contentsHolder, sigAt);
    if (brAt == std::string::npos || ctAt == std::string::npos) throw std::runtime_error("signature placeholder lost");
    // The gap runs from "<" to just past ">". With 8000 bytes reserved and "<" at 50000, b is
    // 50000 + 16002 = 66002, and in a file of 70000 bytes c is 3998.
    const long long a = static_cast<long long>(ctAt + 10);  // the "<"
    const long long b = a + static_cast<long long>(r.signatureSpace * 2 + 2);
    const long long c = static_cast<long long>(out.size()) - b;
    char range[64];
    // Numbers are padded with spaces to the ten places of the placeholder. One with eleven digits
    // would move everything behind it, so the length is compared before replacing.
    std::snprintf(range, sizeof range, "/ByteRange [0 %10lld %10lld %10lld]", a, b, c);
    if (std::string_view(range).size() != byteRangeHolder.size()) throw std::runtime_error("byte range too large");
    out.replace(brAt, byteRangeHolder.size(), range);
    std::string signedData;
    // The range itself lies in the signed part, so it had to be in place before these bytes are
    // copied. After this point nothing outside the gap may change.
    signedData.reserve(static_cast<size_t>(a + c));
    signedData.append(out, 0, static_cast<size_t>(a));
    signedData.append(out, static_cast<size_t>(b), static_cast<size_t>(c));
    const std::string der = r.sign(signedData);
    // The gap cannot grow any more, since its ends are already part of what was signed.
    if (der.size() > r.signatureSpace) throw std::runtime_error("signature larger than its space");
    static const char hex[] = "0123456789ABCDEF";
    // Digits go in after the "<", so byte 0 lands at a + 1 and a + 2. Space left over keeps its
    // zeros.
    for (size_t i = 0; i < der.size(); ++i) {
        out[static_cast<size_t>(a) + 1 + 2 * i] = hex[static_cast<unsigned char>(der[i]) >> 4];
        out[static_cast<size_t>(a) + 2 + 2 * i] = hex[static_cast<unsigned char>(der[i]) & 15];
    }
    return out;
}

std::string appendWatermark(const std::string& pdf, const WatermarkRequest& r)
{
    QPDF q;
    openOrThrow(q, pdf);
    Update u(pdf, q);
    const int image = putImage(u, r.image);
    const int push = u.allocate();
    // Shared by the pages: it saves the graphics state before their own content, and the mark's
    // leading Q restores it, so that content's transformations do not shift the watermark.
    u.put(push, 0, Update::stream("<< /Length 2 >>", "q\n"));
    const double rad = r.angle * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    std::map<std::string, int> marks;  // mark content -> its stream object
    // One page at a time: each is let go once its update is written.
    forEachPage(q, /*release=*/true, [&](QPDFObjectHandle& pageObj, int first) {
        // Its update is already recorded, and the mark shows wherever that object is used.
        if (first >= 0) return true;  // the same page object again
        QPDFPageObjectHelper page(pageObj);
        const PageBox box = boxOf(page);

        // A resource name the page does not use yet.
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
        std::string name;
        for (int i = 1;; ++i) {
            name = "/VslWm" + std::to_string(i);
            if (!xobjects.isDictionary() || !xobjects.hasKey(name)) break;
        }
        const std::string xobjectText = dictText(xobjects, {{name, ref(image)}});
        // Resources inherited from a parent node are written onto the page in full, since a page's
        // own entry hides the inherited one.
        const std::string resourcesText = dictText(resources, {{"/XObject", xobjectText}});

        const double cx = box.x0 + box.width() / 2, cy = box.y0 + r.yOffset;
        // The second matrix applies first: it scales the image and moves its middle to the origin.
        // The first then rotates it and carries it to cx, cy. At 45 degrees the first begins
        // 0.7071 0.7071 -0.7071 0.7071.
        const std::string content = "Q\nq " + num(cs) + " " + num(sn) + " " + num(-sn) + " " + num(cs) + " " +
                                    num(cx) + " " + num(cy) + " cm " + num(r.width) + " 0 0 " + num(r.height) + " " +
                                    num(-r.width / 2) + " " + num(-r.height / 2) + " cm " + name + " Do Q\n";
        // Pages of one size and resource name share their mark's stream.
        auto [shared, fresh] = marks.emplace(content, 0);
        if (fresh) {
            shared->second = u.allocate();
            u.put(shared->second, 0, Update::stream("<< /Length " + std::to_string(content.size()) + " >>", content));
        }
        const int mark = shared->second;

        QPDFObjectHandle contents = pageObj.getKey("/Contents");
        std::string list = "[ " + ref(push) + " ";
        // The old content goes between the two streams. An array is flattened, as content arrays
        // do not nest, a single stream is kept by reference, and a page without content gets just
        // the push and the mark.
        if (contents.isArray())
            list += arrayItems(contents);
        else if (contents.isStream() || contents.isIndirect())
            list += contents.unparse() + " ";
        list += ref(mark) + " ]";
        u.put(pageObj, dictText(pageObj, {{"/Contents", list}, {"/Resources", resourcesText}}));
        return true;
    });
    return u.write();
}

std::vector<SignatureField> listSignatures(const std::string& pdf)
{
    Opened o(pdf);
    std::vector<SignatureField> out;
    QPDFObjectHandle acro = o.q.getRoot().getKey("/AcroForm");
    if (!acro.isDictionary()) return out;
    QPDFObjectHandle fields = acro.getKey("/Fields");
    if (!fields.isArray()) return out;
    std::set<QPDFObjGen> seen;
    for (int i = 0; i < fields.getArrayNItems(); ++i)
        visitFields(fields.getArrayItem(i), "", seen, [&](QPDFObjectHandle f, const std::string& type) {
            QPDFObjectHandle v = f.getKey("/V");
            if (type != "/Sig" || !v.isDictionary()) return;
            SignatureField s;
            if (f.getKey("/T").isString()) s.name = f.getKey("/T").getUTF8Value();
            QPDFObjectHandle br = v.getKey("/ByteRange");
            if (br.isArray())
                for (int k = 0; k < br.getArrayNItems(); ++k)
                    if (br.getArrayItem(k).isInteger()) s.byteRange.push_back(br.getArrayItem(k).getIntValue());
            if (v.getKey("/Contents").isString()) s.contents = v.getKey("/Contents").getStringValue();
            // True when the second part ends at the end of the file: 66002 + 3998 = 70000. Once
            // another update is appended, the older signature no longer reaches the end and this
            // turns false.
            s.coversWholeFile = s.byteRange.size() == 4 &&
                                s.byteRange[2] + s.byteRange[3] == static_cast<long long>(pdf.size());
            out.push_back(std::move(s));
        });
    return out;
}

std::string removeLastSignature(const std::string& pdf)
{
    const int before = countSignaturesInMemory(pdf);
    if (before == 0) throw std::runtime_error("the document carries no signature");
    size_t end = pdf.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(pdf[end - 1]))) --end;
    const size_t last = pdf.rfind("%%EOF", end);
    if (last == std::string::npos || last == 0) throw std::runtime_error("PDF without %%EOF");
    // The previous end marker closes the document as it was before the newest update. The test for
    // last == 0 above keeps last - 1 from wrapping around.
    const size_t previous = pdf.rfind("%%EOF", last - 1);
    if (previous == std::string::npos) throw std::runtime_error("the signature is part of the original document");
    // Keeps the marker's five characters and at most one line end, CR, LF or both.
    size_t cut = previous + 5;
    if (cut < pdf.size() && pdf[cut] == '\r') ++cut;
    if (cut < pdf.size() && pdf[cut] == '\n') ++cut;
    std::string older = pdf.substr(0, cut);
    // If the newest update was something else, such as a watermark, the count does not drop by
    // exactly one and nothing is removed.
    if (countSignaturesInMemory(older) != before - 1)
        throw std::runtime_error("only the newest signature can be removed");
    return older;
}

int showStampsAsAnnotations(char* pdf, size_t size)
{
    const std::string_view widget = kSealWidgetHead;
    static const std::string stamp = [] {
        std::string t = kSealWidgetHead;
        // Both texts are seven characters long, the new one thanks to its trailing space, so
        // offsets in the file stay valid.
        t.replace(t.find("/Widget"), 7, "/Stamp ");
        return t;
    }();
    const std::string_view bytes(pdf, size);
    int shown = 0;
    // The buffer is changed while it is searched, so the search resumes behind the part just
    // written. The altered bytes belong to signed ranges, so the buffer should be a copy for
    // display: its seals would no longer verify.
    for (size_t at = bytes.find(widget); at != std::string_view::npos; at = bytes.find(widget, at + widget.size())) {
        stamp.copy(pdf + at, stamp.size());
        ++shown;
    }
    return shown;
}

int countSignaturesInMemory(const std::string& pdf)
{
    Opened o(pdf);
    return countInQpdf(o.q);
}

int countSignatures(const std::filesystem::path& path)
{
    QPDF q;
    q.setSuppressWarnings(true);
    // Lets qpdf read from the file as needed, so the document is not loaded into a string as the
    // other entry points require.
    q.processFile(path.string().c_str());
    return countInQpdf(q);
}

}  // namespace softca::pdf
