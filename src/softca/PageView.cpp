/*
 * Draws the current page from a cached image and keeps the scroll range in step with its size.
 * Changes of document, zoom, page or viewport size lead to updateScrollBar, which takes the page's
 * size from pagePixels; painting uses the same size, so picture and range agree. The image is
 * rendered when a paint finds the cache stale. The view does not own the document and listens to
 * its signals to start over when it loads or changes.
 */
#include "softca/PageView.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace softca {

namespace {
constexpr int kMargin = 6;
}

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void PageView::setDocument(QPdfDocument* document)
{
    if (document_) disconnect(document_, nullptr, this, nullptr);
    document_ = document;
    if (document_) {
        connect(document_, &QPdfDocument::statusChanged, this, &PageView::documentChanged);
        connect(document_, &QPdfDocument::pageCountChanged, this, &PageView::documentChanged);
    }
    documentChanged();
}

void PageView::documentChanged()
{
    // Another document may have the same page number and pixel size, which pageImage could not
    // tell apart, so the cache is dropped here.
    image_ = QImage();
    imagePage_ = -1;
    const int pages = document_ ? document_->pageCount() : 0;
    page_ = std::clamp(page_, 0, std::max(0, pages - 1));
    updateScrollBar();
    viewport()->update();
}

void PageView::setZoom(Zoom zoom)
{
    zoom_ = zoom;
    image_ = QImage();
    updateScrollBar();
    viewport()->update();
}

void PageView::setPage(int page)
{
    // While no pages are loaded the count is 0 and the request ends at page 0, so a page has to be
    // chosen after loading.
    const int pages = document_ ? document_->pageCount() : 0;
    page = std::clamp(page, 0, std::max(0, pages - 1));
    if (page != page_) {
        page_ = page;
        image_ = QImage();
    }
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QSize PageView::pagePixels() const
{
    if (!document_ || document_->pageCount() <= 0) return {};
    const QSizeF points = document_->pagePointSize(page_);
    if (points.width() <= 0 || points.height() <= 0) return {};
    const QSize room = viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    // A viewport 612 wide leaves 600 between the margins: a 595 x 842 page is scaled by 600 / 595
    // to 600 x 849. FitInView with a height of 412 takes the smaller 400 / 842 instead, giving 283
    // x 400.
    double scale = std::max(1, room.width()) / points.width();
    if (zoom_ == Zoom::FitInView) scale = std::min(scale, std::max(1, room.height()) / points.height());
    return {std::max(1, static_cast<int>(std::lround(points.width() * scale))),
            std::max(1, static_cast<int>(std::lround(points.height() * scale)))};
}

void PageView::updateScrollBar()
{
    const QSize page = pagePixels();
    const int content = page.isEmpty() ? 0 : page.height() + 2 * kMargin;
    const int shown = viewport()->height();
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(std::max(1, shown / 20));
    verticalScrollBar()->setRange(0, std::max(0, content - shown));
}

const QImage& PageView::pageImage()
{
    const QSize size = pagePixels();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // The size compared is in device pixels, so a resize or a move to a screen of another density
    // renders anew. A failed render leaves a null image, whose size does not match, and is tried
    // again at the next paint.
    if (imagePage_ != page_ || image_.size() != pixels) {
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        image_ = size.isEmpty() ? QImage() : document_->render(page_, pixels, options);
        image_.setDevicePixelRatio(ratio);
        imagePage_ = page_;
    }
    return image_;
}

void PageView::paintEvent(QPaintEvent*)
{
    if (!document_ || document_->status() != QPdfDocument::Status::Ready || document_->pageCount() <= 0) return;
    const QImage& image = pageImage();
    if (image.isNull()) return;
    QPainter painter(viewport());
    const QSize size = pagePixels();
    const int x = std::max(kMargin, (viewport()->width() - size.width()) / 2);
    const int y = kMargin - verticalScrollBar()->value();
    painter.fillRect(QRect(QPoint(x, y), size), Qt::white);
    painter.drawImage(QRect(QPoint(x, y), size), image);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    const int dy = event->angleDelta().y();
    const int pages = document_ ? document_->pageCount() : 0;
    // The page turns only when the bar already stands at its end, so a notch that reaches the end
    // still shows the rest of the page first.
    if (dy < 0 && bar->value() >= bar->maximum() && page_ + 1 < pages) {
        setPage(page_ + 1);
        event->accept();
        return;
    }
    if (dy > 0 && bar->value() <= bar->minimum() && page_ > 0) {
        setPage(page_ - 1);
        // setPage has scrolled to the top and set the new page's range; going back continues from
        // that page's bottom, so this must come after it.
        bar->setValue(bar->maximum());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

}  // namespace softca
