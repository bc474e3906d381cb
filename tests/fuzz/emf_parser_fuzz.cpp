// fuzz-libs: vessoly_pdf
// The metafile record parser on any bytes: the header, every record decoded, then the whole
// metafile replayed onto a page held in memory. Damaged input may be refused, never crash.
#include "pdf/EmfParser.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        pdf::emf::EmfRecordReader reader(bytes);
        pdf::emf::RecordView view;
        while (reader.next(view)) {
            try {
                pdf::emf::DecodeRecord(view);
            } catch (const pdf::emf::EmfRecordError&) {
            }
        }
    } catch (const pdf::emf::EmfRecordError&) {
        return 0;
    }
    std::ostringstream out;
    TPDFDocument doc;
    doc.SetOutputStream(&out);
    doc.StartDocument();
    pdf::ReplayMetafileOnPage(*doc.CurrentPage(), bytes);
    doc.FinishDocument();
    return 0;
}
