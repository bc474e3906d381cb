#pragma once
// A bounded look at a PDF from outside before anything shows or changes it: its header, its
// cross-reference data, its encryption and its page tree. The page tree is walked without
// recursion and every node once, so a tree that loops, or claims more pages than it holds,
// costs no more than the file's own objects; each page is let go once it has been looked at.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

class QPDF;
class QPDFObjectHandle;

namespace platform {

// Page tree nodes nested deeper than this are damage: a balanced tree of a million pages
// is some twenty levels deep.
constexpr int kPdfPageTreeDepthLimit = 256;

struct PdfCheck {
    enum Verdict {
        Ok,
        Unreadable,     // the file cannot be opened or read
        NotPdf,         // no PDF header in its first 1024 bytes (empty, text, random bytes)
        Damaged,        // the structure cannot be read, or the page tree is broken
        NeedsPassword,  // encrypted with a password needed to open it
    };
    Verdict verdict = Damaged;
    int pages = 0;       // with Ok
    std::string detail;  // what is wrong, in English, for the log
    bool ok() const { return verdict == Ok; }
};

PdfCheck checkPdfFile(const std::filesystem::path& file);
PdfCheck checkPdfBytes(const std::string& pdf);

// Why a file was refused, for the supplier: "不是PDF文件", "已损坏", "设有打开密码", "无法读取";
// empty for Ok.
std::string pdfRefusalReason(PdfCheck::Verdict verdict);

// The page tree is broken: a node that is no dictionary, a /Kids that is no array, a node
// reached twice (a loop, or a node shared by two parents), a leaf whose /Type is no /Page,
// a tree too deep.
struct PdfPageTreeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Calls visit for each page of the document in page order (as a viewer numbers them), until
// it returns false. A page object that the tree lists again is visited again, with firstVisit
// the index of its first visit (else -1). With release, each page object is emptied in q after
// its first visit, so that a walk over every page holds one page at a time; a repeat then comes
// as an emptied object, and q serves nothing that needs the pages any more. Returns the number
// of pages visited. Throws PdfPageTreeError, and QPDFExc for objects that cannot be read.
int forEachPdfPage(QPDF& q, const std::function<bool(QPDFObjectHandle& page, int firstVisit)>& visit,
                   bool release);

}  // namespace platform
