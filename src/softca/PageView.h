#pragma once
// One page of a PDF document at a time, drawn with its annotations (a seal's stamp is the
// appearance of its signature field), fitted to the view's width or into the view, and scrolled
// within the page; the wheel past the page's edge turns to the next or previous page.
#include <QAbstractScrollArea>
#include <QImage>

class QPdfDocument;

namespace softca {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Zoom { FitToWidth, FitInView };

    explicit PageView(QWidget* parent = nullptr);

    void setDocument(QPdfDocument* document);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return zoom_; }
    // The page shown, from 0.
    int page() const { return page_; }
    // Shows the page from its top.
    void setPage(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void documentChanged();
    QSize pagePixels() const;
    void updateScrollBar();
    const QImage& pageImage();

    QPdfDocument* document_ = nullptr;
    Zoom zoom_ = Zoom::FitToWidth;
    int page_ = 0;
    QImage image_;
    int imagePage_ = -1;
};

}  // namespace softca
