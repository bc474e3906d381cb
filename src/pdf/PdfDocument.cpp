/*
 * Builds a PDF file object by object and finishes it with the cross-reference table and trailer
 * that let a reader find each object. StartDocument derives the keys and writes the header,
 * drawing and registration calls then fill the page, font, image and action lists, and
 * FinishDocument writes out what is still pending. Output passes through buffer_, while position_
 * counts the bytes produced and offsets_ records where objects begin. Settings that influence the
 * keys or the destination have to be made before StartDocument. A failure while finishing discards
 * the document and rethrows.
 */
#include "pdf/PdfDocument.h"

#include "platform/atomic_file.h"
#include "platform/random.h"
#include "platform/text_file.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>

using namespace pdf;

namespace {

// Filler that brings a password to 32 bytes, and also the plain text behind the user entry.
// Readers use the same bytes, so changing one makes the derived keys disagree with theirs.
const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The result is 32 bytes for any input. "abc" keeps its 3 bytes and takes the first 29 of the
// filler, an empty password becomes the whole filler, and anything past byte 32 is cut off.
std::string padPassword(const std::string& password)
{
    std::string s = password.substr(0, std::min<size_t>(password.size(), 32));
    s.append(reinterpret_cast<const char*>(kPadding), 32 - s.size());
    return s;
}

// Gives the raw 16 digest bytes rather than hexadecimal text, because the key derivation feeds
// digests back into MD5 and cuts keys from them.
std::string md5Bytes(std::string_view data)
{
    const auto d = MD5Digest(data.data(), data.size());
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// RC4 state advances with each byte, so every call sets up a new context. The output is as long as
// the input, and the same call with the same key turns it back.
std::string rc4(std::string_view key, std::string_view data)
{
    TRC4Context ctx;
    RC4Init(ctx, key.data(), key.size());
    std::string out(data.size(), '\0');
    RC4Crypt(ctx, data.data(), out.data(), data.size());
    return out;
}

// Takes two digits at a time, so "0AFF" gives the bytes 0x0A and 0xFF. A single digit left at the
// end is ignored, and a pair without hexadecimal digits makes std::stoi throw.
std::string hexToBytes(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Sunday comes first to match weekday::c_encoding(), which numbers Sunday as 0.
const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Current time as text, down to the millisecond. StartDocument hashes it with the file name, so
// two runs on the same file name get different document identifiers unless they fall in the same
// millisecond.
std::string idTimeText(const platform::LocalTime& t)
{
    using namespace std::chrono;
    const year_month_day ymd{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
    // An impossible calendar date falls back to index 0, which keeps the lookup in kDayNames
    // within bounds.
    const unsigned wd = ymd.ok() ? weekday{sys_days{ymd}}.c_encoding() : 0;
    return std::string(kDayNames[wd]) + " " + platform::padded(t.day, 2) + "-" + platform::padded(t.month, 2) + "-" +
           platform::padded(t.year, 4) + " " + platform::padded(t.hour, 2) + ":" + platform::padded(t.minute, 2) +
           ":" + platform::padded(t.second, 2) + "." + platform::padded(t.millisecond, 3);
}

// The cast matters where char is signed: there a byte of 0x80 or more would be negative and pass
// the comparison. Empty text counts as ASCII.
bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// ObjectNumber is left alone too, since it belongs to the document being written and not to the
// texts.
void TPDFDocInfo::Assign(const TPDFDocInfo& other)
{
    Creator = other.Creator;
    CreationDate = other.CreationDate;
    Author = other.Author;
    Title = other.Title;
    Subject = other.Subject;
    Keywords = other.Keywords;
}

TPDFDocument::TPDFDocument()
    : pages_(this), watermarks_(this, true), fonts_(this), images_(this), actions_(this), outlines_(this)
{
    // Taken once, at construction. ClearDocument does not renew it, so a second document written
    // by the same object carries the same date unless the caller sets another.
    info_.CreationDate = platform::clock().now();
}

// A document still being generated is dropped, not finished. Exceptions are swallowed because one
// leaving a destructor would end the program.
TPDFDocument::~TPDFDocument()
{
    if (generating_) {
        try {
            DiscardDocument();
        } catch (...) {
        }
    }
}

void TPDFDocument::SetFileName(const std::filesystem::path& name)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    fileName_ = name;
}

void TPDFDocument::SetProtectionEnabled(bool on)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    protectionEnabled_ = on;
}

void TPDFDocument::SetProtectionOptions(const TPDFCtiptoOptions& options)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    protectionOptions_ = options;
}

// Setting the current value again is accepted even while generating, because the comparison comes
// before the check. A 128-bit key raises version 1.3 to 1.4; SetVersion keeps the same pairing
// from the other side by going back to 40 bits for 1.3.
void TPDFDocument::SetProtectionKeyLength(TPDFKeyLength length)
{
    if (length == keyLength_) return;
    if (generating_) throw TPDFException(pdfmsg::SCannotChangeThisValue);
    keyLength_ = length;
    if (length == kl128 && version_ == v13) version_ = v14;
}

void TPDFDocument::SetOwnerPassword(const std::string& password)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    ownerPassword_ = password;
}

void TPDFDocument::SetUserPassword(const std::string& password)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    userPassword_ = password;
}

void TPDFDocument::SetVersion(TPDFVersion version)
{
    // Version 1.3 means a 40-bit key, which a document being written with a 128-bit key cannot
    // take any more.
    if (generating_ && version == v13 && keyLength_ != kl40) throw TPDFException(pdfmsg::SCannotChangeThisValue);
    version_ = version;
    if (version == v13) keyLength_ = kl40;
}

void TPDFDocument::SetOnePass(bool on)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    onePass_ = on;
}

void TPDFDocument::SetEmulateStandardFont(bool on)
{
    if (on == emulateStandardFont_) return;
    if (generating_) throw TPDFException(pdfmsg::SCannotChangeThisValue);
    emulateStandardFont_ = on;
}

// Only the pointer is kept, and FinishDocument writes through it, so the stream must stay alive
// until then. It also decides whether StartDocument opens a file at all.
void TPDFDocument::SetOutputStream(std::ostream* out)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    callerStream_ = out;
}

void TPDFDocument::SetReferenceDC(const pdf::TDeviceContext* dc)
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    // The context is copied, so the caller's may go away afterwards. A resolution of zero or less
    // is replaced by 96 pixels per inch, which keeps both values positive.
    referenceDC_ = dc ? *dc : pdf::TDeviceContext{};
    if (referenceDC_.PixelsPerInchX <= 0) referenceDC_.PixelsPerInchX = 96;
    if (referenceDC_.PixelsPerInchY <= 0) referenceDC_.PixelsPerInchY = 96;
}

// ---------------------------------------------------------------------------------------------

void TPDFDocument::ClearDocument()
{
    // Drops everything that belongs to one document but keeps the settings, passwords and
    // information texts, so the object can write another. StartDocument calls this as well, which
    // means named destinations, embedded files, scripts or an open action added before it are
    // lost.
    offsets_.clear();
    pagesNumber_ = catalogNumber_ = encryptNumber_ = 0;
    info_.ObjectNumber = 0;
    radioGroups_.clear();
    images_.Clear();
    fonts_.Clear();
    writtenPages_.clear();
    pages_.Clear();
    watermarks_.Clear();
    actions_.Clear();
    outlines_.Clear();
    acroForm_.Clear();
    scripts_.Clear();
    namedDests_.clear();
    embeddedFiles_.clear();
    // These two point into the lists cleared above and would otherwise dangle.
    currentPage_ = nullptr;
    openAction_ = nullptr;
    file_.reset();
    buffer_.clear();
    position_ = 0;
}

// The order is fixed by the keys: the identifier, the permission value and the owner entry all go
// into the file key, so they must exist before ComputeFileKey runs. generating_ is set only after
// the output is open and the header written, so an exception before that leaves the object not
// generating.
void TPDFDocument::StartDocument()
{
    if (generating_) throw TPDFException(pdfmsg::SGenerationPDFFileInProgress);
    ClearDocument();
    documentId_ = MD5Text(fileName_.string() + idTimeText(platform::clock().now()));

    int p = 0;
    if (keyLength_ == kl128) {
        // In 32 bits this is 0xFFFFF0C0, and each option adds a bit that is still clear there.
        // Printing with high quality printing gives -3904 + 4 + 2048 = -1852; all eight options
        // give -4.
        p = -3904;
        if (protectionOptions_.count(coPrint)) p += 4;
        if (protectionOptions_.count(coModifyStructure)) p += 8;
        if (protectionOptions_.count(coCopyInformation)) p += 16;
        if (protectionOptions_.count(coModifyAnnotation)) p += 32;
        if (protectionOptions_.count(coPrintHi)) p += 2048;
        if (protectionOptions_.count(coFillAnnotation)) p += 256;
        if (protectionOptions_.count(coAssemble)) p += 1024;
        if (protectionOptions_.count(coExtractInfo)) p += 512;
    } else {
        // The short key knows only four options; the other four are ignored here. Printing and
        // copying give -64 + 4 + 16 = -44.
        p = -64;
        if (protectionOptions_.count(coPrint)) p += 4;
        if (protectionOptions_.count(coModifyStructure)) p += 8;
        if (protectionOptions_.count(coCopyInformation)) p += 16;
        if (protectionOptions_.count(coModifyAnnotation)) p += 32;
    }
    permission_ = p;
    // Starts from a fresh cipher so that no key from an earlier document stays in use when
    // protection is now off.
    cipher_ = TPDFCipher{};
    if (protectionEnabled_) {
        ComputeOwnerEntry();
        ComputeFileKey();
    }

    if (!callerStream_) file_ = std::make_unique<platform::AtomicFileWriter>(fileName_);
    // Indexed by TPDFVersion, so the order must follow that enum.
    static const char* headers[] = {"%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6"};
    WriteText(headers[version_]);
    // A comment line of bytes above 0x7F, the usual sign to transfer programs that the file is
    // binary.
    WriteText("%\xD2\xE5\xD1\xF2");
    generating_ = true;
    // The page tree gets its number, 1, before any page exists, and its object is written much
    // later by WriteDocument.
    pagesNumber_ = GetNextObjectNumber();
    currentPage_ = pages_.Add();
}

// In one-pass mode the page being left is written at once, which is why SelectPage refuses to go
// back in that mode. Otherwise its canvas is closed and the page waits for WriteDocument.
void TPDFDocument::AddPage()
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    if (currentPage_) currentPage_->ClosePageCanvas();
    if (onePass_ && currentPage_) WritePage(currentPage_);
    currentPage_ = pages_.Add();
}

TPDFPage* TPDFDocument::AddWatermark()
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    return watermarks_.Add();
}

void TPDFDocument::SelectPage(int index)
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    if (onePass_) throw TPDFException(pdfmsg::SCannotChangePageInOnePassMode);
    if (index < 0 || index >= pages_.Count()) throw TPDFException(pdfmsg::SOutOfRange);
    // The canvas is closed only when the page really changes, so selecting the current page again
    // does not interrupt drawing on it.
    if (currentPage_ && currentPage_ != pages_.Items(index)) currentPage_->ClosePageCanvas();
    currentPage_ = pages_.Items(index);
}

// With a caller's stream the whole file sits in buffer_ until this point, so an error in
// WriteDocument leaves that stream untouched. With a file, the rest of the buffer must be flushed
// before commit.
void TPDFDocument::FinishDocument()
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    try {
        WriteDocument();
        Flush();
        if (callerStream_) {
            callerStream_->write(buffer_.data(), std::streamsize(buffer_.size()));
            callerStream_->flush();
            if (!*callerStream_) throw TPDFException(pdfmsg::SInvalidStreamOperation);
        } else {
            file_->commit();
        }
    } catch (...) {
        // Needs generating_ to be still true, or it would throw its own exception in place of the
        // one being handled.
        DiscardDocument();
        throw;
    }
    ClearDocument();
    generating_ = false;
}

void TPDFDocument::DiscardDocument()
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    // Releases the file writer before the path is removed.
    ClearDocument();
    if (!callerStream_) {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, so a missing file does
        // not stop the discard.
        std::filesystem::remove(fileName_, ec);
    }
    generating_ = false;
}

int TPDFDocument::AddImage(const TPDFGraphic& graphic, int compression, int maskIndex, bool isMask,
                           int transparentColor)
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    return images_.AddImage(graphic, compression, maskIndex, isMask, transparentColor);
}

int TPDFDocument::AddImageFromFile(const std::filesystem::path& path, int compression, int maskIndex, bool isMask,
                                   int transparentColor)
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    return images_.AddImageFromFile(path, compression, maskIndex, isMask, transparentColor);
}

void TPDFDocument::RegisterAction(TPDFAction* action)
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    if (!action) return;
    // An action not yet in the list is adopted by it (the list frees it with the document).
    if (actions_.IndexOf(action) < 0) actions_.Add(std::unique_ptr<TPDFAction>(action));
    // A number already given is kept, so registering the same action again changes nothing and
    // earlier references to it stay valid.
    if (action->ObjectNumber <= 0) action->ObjectNumber = GetNextObjectNumber();
}

void TPDFDocument::AddNamedDestination(const std::string& name, int pageIndex, int top)
{
    namedDests_.push_back({name, pageIndex, top, 0});
}

void TPDFDocument::AddEmbeddedFile(const std::string& name, const std::filesystem::path& file)
{
    embeddedFiles_.push_back({name, file, 0});
}

// ---------------------------------------------------------------------------------------------

int TPDFDocument::GetNextObjectNumber()
{
    // Numbers start at 1, so object n has its offset at index n - 1. The 0 holds the place until
    // StartObject fills it in, which lets an object be referred to before it is written.
    offsets_.push_back(0);
    return int(offsets_.size());
}

// A number below 1 is replaced by a new one and handed back through the reference; one reserved
// earlier is used as it is. The dictionary is left open, so the caller has to close it and end the
// object before starting another.
void TPDFDocument::StartObject(int& number)
{
    if (number < 1) number = GetNextObjectNumber();
    if (size_t(number) > offsets_.size()) throw TPDFException(pdfmsg::SOutOfRange);
    // Offsets are stored in 32 bits, so an object starting beyond 4 GiB is refused rather than
    // recorded with a truncated offset.
    if (position_ > 0xFFFFFFFFull) throw TPDFException(pdfmsg::SOutOfRange);
    offsets_[size_t(number) - 1] = uint32_t(position_);
    WriteText(IntText(number) + " 0 obj");
    WriteText("<<", false);
}

void TPDFDocument::WriteBytes(std::string_view bytes)
{
    buffer_.append(bytes);
    // Counts bytes produced, flushed or not, because offsets are measured from the start of the
    // file and not of the buffer.
    position_ += bytes.size();
    // A file is written in pieces of about 4 MiB (1 << 22 bytes).
    if (!callerStream_ && buffer_.size() >= (1u << 22)) Flush();
}

void TPDFDocument::WriteText(std::string_view text, bool lineEnd)
{
    WriteBytes(text);
    if (lineEnd) WriteBytes("\r\n");
}

void TPDFDocument::Flush()
{
    // For a caller's stream the buffer has to stay, since FinishDocument sends it in one write.
    if (callerStream_ || !file_ || buffer_.empty()) return;
    file_->write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TPDFDocument::WriteStreamData(std::string data, int objectNumber)
{
    cipher_.EncryptObjectStream(data, objectNumber);
    StartStream();
    WriteBytes(data);
    WriteText("");
    EndStream();
}

// Encryption comes before escaping because the encrypted bytes may themselves include parentheses
// or backslashes. The key depends on the object, so the number must be that of the object holding
// the string.
std::string TPDFDocument::LiteralString(std::string_view bytes, int objectNumber) const
{
    return "(" + EscapePdfString(cipher_.EncryptObjectString(bytes, objectNumber)) + ")";
}

std::string TPDFDocument::TextString(std::string_view text, int objectNumber) const
{
    if (isAscii(text)) return LiteralString(text, objectNumber);
    // FEFF is the byte order mark that tells a reader the string is UTF-16. It is added before
    // encryption so that it is encrypted along with the text.
    std::string hex = "FEFF";
    for (char16_t u : Utf8ToUtf16(text)) hex += WordToHex(uint16_t(u));
    return "<" + cipher_.EncryptObjectHexString(hex, objectNumber) + ">";
}

// ---------------------------------------------------------------------------------------------

void TPDFDocument::ComputeOwnerEntry()
{
    // Lets the owner password recover the user password: the first yields a key, the second is
    // encrypted with it. Without an owner password the user password serves for both.
    const std::string owner = padPassword(ownerPassword_.empty() ? userPassword_ : ownerPassword_);
    std::string digest = md5Bytes(owner);
    if (keyLength_ == kl128)
        for (int i = 0; i < 50; ++i) digest = md5Bytes(digest);
    // 16 bytes make the 128-bit key and 5 bytes the 40-bit one.
    const std::string key = digest.substr(0, keyLength_ == kl128 ? 16 : 5);
    std::string o = rc4(key, padPassword(userPassword_));
    if (keyLength_ == kl128) {
        for (int i = 1; i <= 19; ++i) {
            std::string k = key;
            // Each pass changes the original key, not the key of the pass before: a key byte 0x5A
            // becomes 0x59 in pass 3. With the plain-key pass above this makes 20 passes.
            for (char& c : k) c = char(uint8_t(c) ^ i);
            o = rc4(k, o);
        }
    }
    ownerEntry_ = o;
}

// Hashes the padded user password, owner entry, permission value and document identifier in that
// order. A reader repeats this from the values in the file, so each must be written exactly as it
// was hashed.
void TPDFDocument::ComputeFileKey()
{
    std::string buf = padPassword(userPassword_) + ownerEntry_;
    const uint32_t p = uint32_t(permission_);
    // The permission value goes in low byte first: -44 is 0xFFFFFFD4 and is added as D4 FF FF FF.
    for (int i = 0; i < 4; ++i) buf.push_back(char((p >> (8 * i)) & 0xFF));
    buf += hexToBytes(documentId_);
    std::string digest = md5Bytes(buf);
    if (keyLength_ == kl128)
        for (int i = 0; i < 50; ++i) digest = md5Bytes(digest);
    cipher_.enabled = true;
    cipher_.key128 = keyLength_ == kl128;
    cipher_.fileKey = digest.substr(0, keyLength_ == kl128 ? 16 : 5);
}

// Lets a reader check a password: it derives the file key and compares the result with this entry.
// ComputeFileKey must have run first. The 40-bit form just encrypts the filler; the 128-bit form
// encrypts a digest in 20 passes, the first with the unchanged key because i starts at 0.
std::string TPDFDocument::ComputeUserEntry()
{
    const std::string pad(reinterpret_cast<const char*>(kPadding), 32);
    if (keyLength_ == kl40) return rc4(cipher_.fileKey, pad);
    std::string u = md5Bytes(pad + hexToBytes(documentId_));
    for (int i = 0; i <= 19; ++i) {
        std::string k = cipher_.fileKey;
        for (char& c : k) c = char(uint8_t(c) ^ i);
        u = rc4(k, u);
    }
    // The digest gives only 16 bytes while the entry is 32 long. Readers ignore the second half
    // with a 128-bit key, so random bytes will do.
    for (int i = 0; i < 16; ++i) u.push_back(char(32 + platform::randomBelow(200)));
    return u;
}

void TPDFDocument::WriteEncryption()
{
    StartObject(encryptNumber_);
    WriteText("/Filter /Standard");
    if (keyLength_ == kl128) {
        WriteText("/V 2");
        WriteText("/R 3");
        WriteText("/Length 128");
    } else {
        WriteText("/V 1");
        WriteText("/R 2");
    }
    WriteText("/P " + IntText(permission_));
    // The owner and user entries are escaped but not encrypted, unlike other strings, because a
    // reader needs them before it has the key.
    WriteText("/O (" + EscapePdfString(ownerEntry_) + ")");
    WriteText("/U (" + EscapePdfString(ComputeUserEntry()) + ")");
    CloseDictionary();
    EndObject();
}

void TPDFDocument::WriteInfo()
{
    int n = info_.ObjectNumber;
    // The number must be known before the texts are built, since each is encrypted for this
    // object.
    StartObject(n);
    info_.ObjectNumber = n;
    const auto& d = info_.CreationDate;
    const std::string date = "D:" + platform::padded(d.year, 4) + platform::padded(d.month, 2) +
                             platform::padded(d.day, 2) + platform::padded(d.hour, 2) +
                             platform::padded(d.minute, 2) + platform::padded(d.second, 2);
    WriteText("/Creator " + TextString(info_.Creator, n));
    WriteText("/CreationDate " + TextString(date, n));
    WriteText("/Producer " + TextString(info_.Producer, n));
    WriteText("/Author " + TextString(info_.Author, n));
    WriteText("/Title " + TextString(info_.Title, n));
    WriteText("/Subject " + TextString(info_.Subject, n));
    WriteText("/Keywords " + TextString(info_.Keywords, n));
    CloseDictionary();
    EndObject();
}

// A page already written is skipped, so the calls from AddPage and WriteDocument cannot put the
// same page into the file twice.
void TPDFDocument::WritePage(TPDFPage* page)
{
    if (std::find(writtenPages_.begin(), writtenPages_.end(), page) != writtenPages_.end()) return;
    page->FinishPage();
    writtenPages_.push_back(page);
}

void TPDFDocument::WriteDocument()
{
    if (!generating_) throw TPDFException(pdfmsg::SGenerationPDFFileNotActivated);
    // Drawing ends here: the font programs are built and deflated beside the writing of the pages.
    if (currentPage_) currentPage_->ClosePageCanvas();
    for (int i = 0; i < watermarks_.Count(); ++i) watermarks_.Items(i)->ClosePageCanvas();
    // Results are matched to fonts by index, so the font list must not grow or change order until
    // they are collected near the end. If an exception leaves this method, destroying these
    // futures waits for the running tasks, so the fonts are still there when DiscardDocument
    // clears them.
    std::vector<std::future<TFontStreams>> fontStreams;
    for (int i = 0; i < fonts_.Count(); ++i) {
        TPDFFont* f = fonts_.Items(i);
        fontStreams.push_back(std::async(std::launch::async, [f] { return TPDFFonts::BuildFontStreams(*f); }));
    }
    if (onePass_ && currentPage_) WritePage(currentPage_);
    WriteInfo();
    // A chained action joins the list here, so the loop also numbers the actions it adds.
    for (int i = 0; i < actions_.Count(); ++i) {
        TPDFAction* a = actions_.Items(i);
        if (a->ObjectNumber <= 0) a->ObjectNumber = GetNextObjectNumber();
        if (a->Next) RegisterAction(a->Next);
    }
    for (int i = 0; i < watermarks_.Count(); ++i) WritePage(watermarks_.Items(i));
    // Page tree.
    StartObject(pagesNumber_);
    WriteText("/Type /Pages");
    WriteText("/Kids [");
    // Pages are referred to by number here, before the loop below writes them in normal mode.
    for (int i = 0; i < pages_.Count(); ++i) WriteText(IntText(pages_.Items(i)->ObjectNumber()) + " 0 R");
    WriteText("]");
    WriteText("/Count " + IntText(pages_.Count()));
    CloseDictionary();
    EndObject();
    if (!onePass_)
        for (int i = 0; i < pages_.Count(); ++i) WritePage(pages_.Items(i));
    for (int i = 0; i < actions_.Count(); ++i) actions_.Items(i)->Save();

    if (outlines_.Count() > 0) {
        outlines_.ObjectNumber = GetNextObjectNumber();
        // All items get numbers before the first is saved, so an item can refer to others that
        // come later in the list.
        for (int i = 0; i < outlines_.Count(); ++i) outlines_.Items(i)->ObjectNumber = GetNextObjectNumber();
        for (int i = 0; i < outlines_.Count(); ++i) outlines_.Items(i)->Save(this, outlines_.ObjectNumber);
        int n = outlines_.ObjectNumber;
        StartObject(n);
        WriteText("/Type /Outlines");
        WriteText("/Count " + IntText(outlines_.Count()));
        for (int i = 0; i < outlines_.Count(); ++i) {
            auto* item = outlines_.Items(i);
            // The root names only the ends of the top level. A first child also lacks a Prev, so
            // the test on Parent is what keeps it out.
            if (!item->Parent && !item->Prev) WriteText("/First " + IntText(item->ObjectNumber) + " 0 R");
        }
        for (int i = 0; i < outlines_.Count(); ++i) {
            auto* item = outlines_.Items(i);
            if (!item->Parent && !item->Next) WriteText("/Last " + IntText(item->ObjectNumber) + " 0 R");
        }
        CloseDictionary();
        EndObject();
    }

    for (auto& g : radioGroups_) {
        StartObject(g.ObjectNumber);
        WriteText("/FT /Btn");
        WriteText("/T " + LiteralString(g.Name, g.ObjectNumber));
        WriteText("/V /" + PdfNameText(g.CheckedExportName));
        WriteText("/DV /" + PdfNameText(g.CheckedExportName));
        std::string kids = "/Kids [";
        for (int c : g.ControlObjects) kids += IntText(c) + " 0 R ";
        WriteText(kids + "]");
        // 32768 marks a radio button field, and 16384 forbids switching off the chosen button,
        // which is left out for a group of exactly one. A required group of three gives 32768 +
        // 16384 + 2 = 49154.
        int flags = 32768;
        if (g.ControlObjects.size() != 1) flags += 16384;
        if (g.FirstRequired) flags += 2;
        if (g.FirstReadOnly) flags += 1;
        WriteText("/Ff " + IntText(flags));
        CloseDictionary();
        EndObject();
    }
    // Radio groups alone are enough to need a form dictionary, because they are listed among its
    // fields.
    const bool formPresent = !acroForm_.Empty() || !radioGroups_.empty();
    if (formPresent) {
        int resources = 0;
        StartObject(resources);
        std::string fonts = "/Font <<";
        for (const auto& [name, obj] : acroForm_.Fonts) fonts += "/" + name + " " + IntText(obj) + " 0 R ";
        WriteText(fonts + ">>");
        CloseDictionary();
        EndObject();
        StartObject(acroForm_.ObjectNumber);
        std::string fields = "/Fields [";
        for (int f : acroForm_.FieldObjects) fields += IntText(f) + " 0 R ";
        for (const auto& g : radioGroups_) fields += IntText(g.ObjectNumber) + " 0 R ";
        WriteText(fields + "]");
        WriteText("/DR " + IntText(resources) + " 0 R");
        std::string co = "/CO [";
        for (int f : acroForm_.CalculatedObjects) co += IntText(f) + " 0 R ";
        WriteText(co + "]");
        CloseDictionary();
        EndObject();
    }

    // Both trees are written before the catalog, since objects cannot be nested and the catalog's
    // names dictionary needs their numbers. A result of 0 means there is nothing to refer to.
    const int destTree = WriteNamedDestinations();
    const int fileTree = WriteEmbeddedFiles();

    StartObject(catalogNumber_);
    WriteText("/Type /Catalog");
    WriteText(" /Pages " + IntText(pagesNumber_) + " 0 R");
    static const char* layouts[] = {"/PageLayout /SinglePage", "/PageLayout /OneColumn", "/PageLayout /TwoColumnLeft",
                                    "/PageLayout /TwoColumnRight"};
    // Indexed by the enum value, as is the page mode below, so the entries must keep the order of
    // TPageLayout and TPageMode.
    WriteText(layouts[PageLayout]);
    if (!ViewerPreferences.empty()) {
        WriteText("/ViewerPreferences <<");
        if (ViewerPreferences.count(vpHideToolBar)) WriteText("/HideToolbar true");
        if (ViewerPreferences.count(vpHideMenuBar)) WriteText("/HideMenubar true");
        if (ViewerPreferences.count(vpHideWindowUI)) WriteText("/HideWindowUI true");
        if (ViewerPreferences.count(vpFitWindow)) WriteText("/FitWindow true");
        if (ViewerPreferences.count(vpCenterWindow)) WriteText("/CenterWindow true");
        WriteText(">>");
    }
    static const char* modes[] = {"/PageMode /UseNone", "/PageMode /UseOutlines", "/PageMode /UseThumbs",
                                  "/PageMode /FullScreen"};
    WriteText(modes[PageMode]);
    // SetOpenAction does not number the action, so one that has no number is left out of the
    // catalog.
    if (openAction_ && openAction_->ObjectNumber > 0)
        WriteText("/OpenAction " + IntText(openAction_->ObjectNumber) + " 0 R");
    if (outlines_.Count() > 0) WriteText("/Outlines " + IntText(outlines_.ObjectNumber) + " 0 R");
    if (formPresent) WriteText("/AcroForm " + IntText(acroForm_.ObjectNumber) + " 0 R");
    int namesNumber = 0;
    if (scripts_.Count() > 0 || destTree || fileTree) {
        // Only reserved here, because the catalog dictionary is still open; the object follows
        // once the catalog is ended.
        namesNumber = GetNextObjectNumber();
        WriteText("/Names " + IntText(namesNumber) + " 0 R");
    }
    CloseDictionary();
    EndObject();

    if (namesNumber) {
        StartObject(namesNumber);
        if (destTree) WriteText("/Dests " + IntText(destTree) + " 0 R");
        int scriptTree = 0;
        if (scripts_.Count() > 0) {
            scriptTree = GetNextObjectNumber();
            WriteText("/JavaScript " + IntText(scriptTree) + " 0 R");
        }
        if (fileTree) WriteText("/EmbeddedFiles " + IntText(fileTree) + " 0 R");
        CloseDictionary();
        EndObject();
        if (scriptTree) {
            // The tree lists scripts by number, so the numbers are given out before the tree and
            // the script objects come after it.
            for (int i = 0; i < scripts_.Count(); ++i) SetScriptObjectNumber(scripts_.Items(i), GetNextObjectNumber());
            StartObject(scriptTree);
            std::string names = "/Names [";
            for (int i = 0; i < scripts_.Count(); ++i)
                names += " " + LiteralString(scripts_.Items(i).Name, scriptTree) + " " +
                         IntText(scripts_.Items(i).ObjectNumber) + " 0 R";
            WriteText(names + "]");
            CloseDictionary();
            EndObject();
            for (int i = 0; i < scripts_.Count(); ++i) {
                auto& f = scripts_.Items(i);
                int n = f.ObjectNumber;
                StartObject(n);
                const std::string script = "function " + f.Name + "(" + f.Params + "){" + f.Body + "}";
                WriteText("/S /JavaScript /JS " + LiteralString(script, n) + " ");
                CloseDictionary();
                EndObject();
            }
        }
    }

    if (protectionEnabled_) WriteEncryption();
    for (int i = 0; i < fonts_.Count(); ++i) {
        // Waits for the task of this font and rethrows an exception raised in it, which ends in
        // FinishDocument discarding the document.
        const TFontStreams streams = fontStreams[size_t(i)].get();
        fonts_.WriteFontObjects(*fonts_.Items(i), &streams);
    }
    if (!onePass_)
        for (int i = 0; i < images_.Count(); ++i) images_.WriteImageObject(*images_.Items(i));
    // Must follow the last object, since the table and the trailer's size are taken from offsets_
    // as it stands now.
    WriteXref();
    WriteTrailer();
    WriteText("startxref");
    WriteText(IntText((long long)xrefOffset_));
    WriteText("%%EOF");
}

int TPDFDocument::WriteNamedDestinations()
{
    if (namedDests_.empty()) return 0;
    // Readers search a name tree by key, so the entries have to be in order. The first and last
    // names used for the limits rely on this sort as well.
    std::sort(namedDests_.begin(), namedDests_.end(),
              [](const TNamedDestRecord& a, const TNamedDestRecord& b) { return a.Name < b.Name; });
    int tree = 0;
    StartObject(tree);
    WriteText("/Limits [", false);
    WriteText(" " + LiteralString(namedDests_.front().Name, tree) + " ");
    WriteText(" " + LiteralString(namedDests_.back().Name, tree) + " ");
    WriteText("]");
    std::string names = "/Names [";
    for (auto& d : namedDests_) {
        d.ObjectNumber = GetNextObjectNumber();
        names += " " + LiteralString(d.Name, tree) + " " + IntText(d.ObjectNumber) + " 0 R";
    }
    WriteText(names + "]");
    CloseDictionary();
    EndObject();
    for (auto& d : namedDests_) {
        // A page index outside the document goes to the nearest page: in a document of 3 pages, 7
        // becomes 2 and -1 becomes 0. This relies on there being at least one page, which
        // StartDocument adds.
        const int index = std::clamp(d.PageIndex, 0, pages_.Count() - 1);
        TPDFPage* page = pages_.Items(index);
        // Top is measured downwards in scaled units, while PDF counts points upwards from the
        // bottom. On a page 842 points high with scale 2, a Top of 100 gives 842 - 50 = 792.
        const long top = std::lround(page->HeightInPoints() - d.Top / page->Scale());
        StartObject(d.ObjectNumber);
        WriteText("/D [" + IntText(page->ObjectNumber()) + " 0 R /FitH " + IntText(top) + "]");
        CloseDictionary();
        EndObject();
    }
    return tree;
}

int TPDFDocument::WriteEmbeddedFiles()
{
    if (embeddedFiles_.empty()) return 0;
    std::sort(embeddedFiles_.begin(), embeddedFiles_.end(),
              [](const TEmbedFileRecord& a, const TEmbedFileRecord& b) { return a.Name < b.Name; });
    int tree = 0;
    StartObject(tree);
    std::string names = "/Names [";
    for (auto& f : embeddedFiles_) {
        f.ObjectNumber = GetNextObjectNumber();
        names += " " + LiteralString(f.Name, tree) + " " + IntText(f.ObjectNumber) + " 0 R";
    }
    WriteText(names + "]");
    CloseDictionary();
    EndObject();
    for (auto& f : embeddedFiles_) {
        // The file is read only now, so it must still exist when the document is finished. If it
        // cannot be opened, the exception makes FinishDocument discard the whole document.
        std::ifstream in(f.FileName, std::ios::binary);
        if (!in) throw TPDFException("Cannot open file " + f.FileName.string());
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string packed = DeflateBytes(bytes, Z_BEST_COMPRESSION);
        int stream = 0;
        StartObject(stream);
        // Length is the packed size, while Size below is that of the original file. It is written
        // before the data is encrypted, so it holds only as long as encryption keeps the length.
        WriteText("/Filter /FlateDecode /Length " + IntText((long long)packed.size()));
        WriteText("/Params <</Size " + IntText((long long)bytes.size()) + ">>");
        CloseDictionary();
        WriteStreamData(packed, stream);
        EndObject();
        StartObject(f.ObjectNumber);
        // Only the last part of the path goes into the document, not the folder it came from.
        WriteText("/Type /Filespec /F " + LiteralString(f.FileName.filename().string(), f.ObjectNumber));
        WriteText("/EF <</F " + IntText(stream) + " 0 R >>");
        CloseDictionary();
        EndObject();
    }
    return tree;
}

void TPDFDocument::WriteXref()
{
    // Taken before the keyword is written, because startxref must point at the keyword itself.
    xrefOffset_ = position_;
    WriteText("xref");
    // The count is one more than the objects because entry 0, the head of the free list, is
    // written separately.
    WriteText("0 " + IntText((long long)offsets_.size() + 1));
    WriteText("0000000000 65535 f");
    std::string table;
    table.reserve(offsets_.size() * 20);
    // Each entry has to be exactly 20 bytes, line end included, since readers jump to entries by
    // multiplication. Offset 17 becomes "0000000017 00000 n" plus CR LF; the largest 32-bit offset
    // has 10 digits and still fits.
    for (uint32_t off : offsets_) table += ZeroPadNumber(off, 10) + " 00000 n\r\n";
    WriteBytes(table);
}

void TPDFDocument::WriteTrailer()
{
    WriteText("trailer");
    WriteText("<<");
    WriteText("/Size " + IntText((long long)offsets_.size() + 1));
    WriteText("/Root " + IntText(catalogNumber_) + " 0 R");
    WriteText("/Info " + IntText(info_.ObjectNumber) + " 0 R");
    if (protectionEnabled_) WriteText("/Encrypt " + IntText(encryptNumber_) + " 0 R");
    // This must be the identifier that went into the file key, or a protected file cannot be
    // opened. A newly written file has the same value in both places.
    WriteText("/ID [<" + documentId_ + "><" + documentId_ + ">]");
    WriteText(">>");
}
