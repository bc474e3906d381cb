// The page's operations on its canvas: opening, discarding, and replaying it when it closes.
#include "pdf/EmfReplayer.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfException.h"
#include "pdf/PdfPage.h"

pdf::TPageCanvas* TPDFPage::OpenPageCanvas()
{
    if (canvas_) throw TPDFException(pdfmsg::SCanvasForThisPageAlreadyCreated);
    canvas_.reset(new pdf::TPageCanvas(width_, height_, doc_->ReferenceDC()));
    return canvas_.get();
}

void TPDFPage::DiscardPageCanvas() { canvas_.reset(); }

void TPDFPage::ClosePageCanvas()
{
    if (!canvas_) return;
    std::unique_ptr<pdf::TPageCanvas, pdf::TPageCanvasDeleter> canvas = std::move(canvas_);
    TEMWParser parser(this, canvas->DpiX(), canvas->DpiY());
    try {
        parser.LoadMetafile(canvas->Close());
    } catch (const pdf::emf::EmfRecordError&) {
        return;
    }
    canvas.reset();
    ReplayMetafile(parser);
}

void TPDFPage::ReplayMetafile(TEMWParser& parser)
{
    if (!parser.HasDrawing()) return;
    EndTextObject();
    std::vector<std::string> aside;
    aside.swap(lines_);
    reselect_ = true;
    // The replay runs in a saved state of its own, so its clip, colours and text state end with
    // it and the page's own state is as before.
    const int depth = depth_;
    SaveState();
    parser.Execute();
    EndTextObject();
    while (depth_ > depth) RestoreState();
    reselect_ = true;
    std::vector<std::string> replayed;
    replayed.swap(lines_);
    if (CanvasInFront) {
        lines_ = std::move(aside);
        lines_.insert(lines_.end(), std::make_move_iterator(replayed.begin()), std::make_move_iterator(replayed.end()));
    } else {
        lines_ = std::move(replayed);
        lines_.insert(lines_.end(), std::make_move_iterator(aside.begin()), std::make_move_iterator(aside.end()));
    }
}

bool pdf::ReplayMetafileOnPage(TPDFPage& page, std::vector<uint8_t> bytes, double dpiX, double dpiY)
{
    const TDeviceContext& reference = page.Document()->ReferenceDC();
    TEMWParser parser(&page, dpiX > 0 ? dpiX : reference.PixelsPerInchX, dpiY > 0 ? dpiY : reference.PixelsPerInchY);
    try {
        parser.LoadMetafile(std::move(bytes));
    } catch (const pdf::emf::EmfRecordError&) {
        return false;
    }
    page.ReplayMetafile(parser);
    return true;
}
