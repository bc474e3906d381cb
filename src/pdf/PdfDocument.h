#pragma once
// A PDF file being written: pages, fonts, images, actions, outlines, the form, the document
// information and the standard security handler; object numbers, offsets, xref and trailer.
#include "pdf/PdfAnnotations.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfCrypto.h"
#include "pdf/PdfException.h"
#include "pdf/PdfFonts.h"
#include "pdf/PdfImages.h"
#include "pdf/PdfMisc.h"
#include "pdf/PdfPage.h"
#include "platform/clock.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace platform {
class AtomicFileWriter;
}

enum TCompressionType { ctNone, ctFlate };
enum TPageLayout { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPageMode { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TViewerPreference { vpHideToolBar, vpHideMenuBar, vpHideWindowUI, vpFitWindow, vpCenterWindow };
using TViewerPreferences = std::set<TViewerPreference>;
enum TPDFCriptoOption {
    coPrint,
    coModifyStructure,
    coCopyInformation,
    coModifyAnnotation,
    coPrintHi,
    coFillAnnotation,
    coExtractInfo,
    coAssemble
};
using TPDFCtiptoOptions = std::set<TPDFCriptoOption>;
enum TPDFKeyLength { kl40, kl128 };
enum TPDFVersion { v13, v14, v15, v16 };

// The information dictionary's texts.
class TPDFDocInfo {
public:
    std::string Author = "Windows 9x/NT/2000/XP User";
    std::string Creator = "Pemrola program";
    std::string Keywords = "Pemrola";
    std::string Subject = "None";
    std::string Title = "No Title";
    std::string Producer = "Pemrola 3.x";
    platform::LocalTime CreationDate{};
    int ObjectNumber = 0;
    // Copies the texts and the date, keeps the producer.
    void Assign(const TPDFDocInfo& other);
};

struct TNamedDestRecord {
    std::string Name;
    int PageIndex = 0;
    int Top = 0;
    int ObjectNumber = 0;
};
struct TEmbedFileRecord {
    std::string Name;
    std::filesystem::path FileName;
    int ObjectNumber = 0;
};

class TPDFDocument {
public:
    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    // Properties without restrictions.
    TCompressionType Compression = ctNone;
    TPageLayout PageLayout = plSinglePage;
    TPageMode PageMode = pmUseNone;
    TViewerPreferences ViewerPreferences;
    std::vector<std::string> NonEmbeddedFont;
    int JPEGQuality = 80;
    int Resolution = 72;
    bool AutoCreateURL = true;
    bool EMFImageAsJpeg = false;
    bool AutoLaunch = false;
    bool ReDrawEMFFile = true;

    TPDFDocInfo& DocumentInfo() { return info_; }
    void SetDocumentInfo(const TPDFDocInfo& info) { info_.Assign(info); }

    // Properties that refuse changes while generating.
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(const std::filesystem::path& name);
    bool ProtectionEnabled() const { return protectionEnabled_; }
    void SetProtectionEnabled(bool on);
    const TPDFCtiptoOptions& ProtectionOptions() const { return protectionOptions_; }
    void SetProtectionOptions(const TPDFCtiptoOptions& options);
    TPDFKeyLength ProtectionKeyLength() const { return keyLength_; }
    void SetProtectionKeyLength(TPDFKeyLength length);
    const std::string& OwnerPassword() const { return ownerPassword_; }
    void SetOwnerPassword(const std::string& password);
    const std::string& UserPassword() const { return userPassword_; }
    void SetUserPassword(const std::string& password);
    TPDFVersion Version() const { return version_; }
    void SetVersion(TPDFVersion version);
    bool OnePass() const { return onePass_; }
    void SetOnePass(bool on);
    bool EmulateStandardFont() const { return emulateStandardFont_; }
    void SetEmulateStandardFont(bool on);
    // A stream of the caller's that receives the file instead of FileName (null: the file).
    void SetOutputStream(std::ostream* out);
    // The device whose pixels the page canvases are drawn in (null: the screen); refused while
    // generating.
    void SetReferenceDC(const pdf::TDeviceContext* dc);
    const pdf::TDeviceContext& ReferenceDC() const { return referenceDC_; }

    // Operations.
    void StartDocument();
    void AddPage();
    void SelectPage(int index);
    void FinishDocument();
    void DiscardDocument();
    TPDFPage* CurrentPage() const { return currentPage_; }
    int PageCount() const { return pages_.Count(); }
    TPDFPage* Page(int index) { return pages_.Items(index); }
    // Watermark pages: the document's second page list. A new one is drawn on through the page
    // returned; a page shows one with TPDFPage::SetWatermark. They are written as forms.
    TPDFPage* AddWatermark();
    int WatermarkCount() const { return watermarks_.Count(); }
    TPDFPage* Watermark(int index) { return watermarks_.Items(index); }
    bool Generating() const { return generating_; }

    int AddImage(const pdf::TPDFGraphic& graphic, int compression, int maskIndex = -1, bool isMask = false,
                 int transparentColor = -1);
    int AddImageFromFile(const std::filesystem::path& path, int compression, int maskIndex = -1, bool isMask = false,
                         int transparentColor = -1);
    // Adds the action to the action list unless it is there (the list takes ownership of an
    // action created with new) and numbers it.
    void RegisterAction(pdf::TPDFAction* action);
    void SetOpenAction(pdf::TPDFAction* action) { openAction_ = action; }
    void AddNamedDestination(const std::string& name, int pageIndex, int top);
    void AddEmbeddedFile(const std::string& name, const std::filesystem::path& file);
    pdf::TPDFJSFList& JSFunctions() { return scripts_; }
    pdf::TPDFOutlines& Outlines() { return outlines_; }
    pdf::TPDFActions& Actions() { return actions_; }
    pdf::TPDFAcroForm& AcroForm() { return acroForm_; }
    std::vector<pdf::TPDFRadioGroup>& RadioGroups() { return radioGroups_; }
    pdf::TPDFFonts& Fonts() { return fonts_; }
    pdf::TPDFImages& Images() { return images_; }

    // Writing primitives.
    int GetNextObjectNumber();
    void StartObject(int& number);
    void WriteText(std::string_view text, bool lineEnd = true);
    void WriteBytes(std::string_view bytes);
    void CloseDictionary() { WriteText(">>"); }
    void EndObject() { WriteText("endobj"); }
    void StartStream() { WriteText("stream"); }
    void EndStream() { WriteText("endstream"); }
    // A stream object's data part: "stream", the bytes (encrypted for the object), CR LF, "endstream".
    void WriteStreamData(std::string data, int objectNumber);
    // A literal string for an object: encrypted, escaped, in parentheses; a text that is not
    // ASCII is written as a UTF-16 hexadecimal string.
    std::string TextString(std::string_view text, int objectNumber) const;
    std::string LiteralString(std::string_view bytes, int objectNumber) const;
    const pdf::TPDFCipher& Cipher() const { return cipher_; }
    int PageTreeNumber() const { return pagesNumber_; }
    const std::string& DocumentID() const { return documentId_; }
    int PermissionValue() const { return permission_; }

private:
    void ClearDocument();
    void WriteDocument();
    void WriteInfo();
    void WritePage(TPDFPage* page);
    int WriteNamedDestinations();
    int WriteEmbeddedFiles();
    void WriteEncryption();
    void WriteXref();
    void WriteTrailer();
    void ComputeOwnerEntry();
    void ComputeFileKey();
    std::string ComputeUserEntry();
    void Flush();

    std::filesystem::path fileName_;
    TPDFDocInfo info_;
    bool protectionEnabled_ = false;
    TPDFCtiptoOptions protectionOptions_;
    TPDFKeyLength keyLength_ = kl40;
    std::string ownerPassword_, userPassword_;
    TPDFVersion version_ = v13;
    bool onePass_ = false;
    bool emulateStandardFont_ = false;
    std::ostream* callerStream_ = nullptr;
    pdf::TDeviceContext referenceDC_;

    bool generating_ = false;
    std::vector<uint32_t> offsets_;
    int pagesNumber_ = 0, catalogNumber_ = 0, encryptNumber_ = 0;
    uint64_t xrefOffset_ = 0;
    TPDFPages pages_;
    TPDFPages watermarks_;
    TPDFPage* currentPage_ = nullptr;
    std::vector<TPDFPage*> writtenPages_;
    pdf::TPDFFonts fonts_;
    pdf::TPDFImages images_;
    pdf::TPDFActions actions_;
    pdf::TPDFOutlines outlines_;
    pdf::TPDFAcroForm acroForm_;
    std::vector<pdf::TPDFRadioGroup> radioGroups_;
    pdf::TPDFJSFList scripts_;
    std::vector<TNamedDestRecord> namedDests_;
    std::vector<TEmbedFileRecord> embeddedFiles_;
    pdf::TPDFAction* openAction_ = nullptr;

    std::unique_ptr<platform::AtomicFileWriter> file_;
    std::string buffer_;
    uint64_t position_ = 0;

    std::string documentId_;
    int permission_ = 0;
    std::string ownerEntry_;
    pdf::TPDFCipher cipher_;
};
