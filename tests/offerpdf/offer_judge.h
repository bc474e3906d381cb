#pragma once
// Offer PDFs as poppler and qpdf see them, and offer data for the builders.
#include "offerpdf/OfferPdf.h"
#include "pdf/pdf_test_util.h"
#include "support/temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>
#include <QPainter>
#include <string>
#include <vector>

namespace offertest {

using pdftest::q;
using pdftest::run;

inline int pageCount(const std::filesystem::path& pdf)
{
    const auto r = run("qpdf --show-npages " + q(pdf));
    return r.status == 0 ? std::stoi(r.output) : -1;
}

using pdftest::find;
using pdftest::Word;
using pdftest::words;

// A text expected inside a box.
struct Placed {
    const char* text;
    double left, top, right, bottom;
};

// Every text is there and inside its box.
inline void expectPlaced(const std::vector<Word>& ws, const std::vector<Placed>& placed)
{
    for (const auto& p : placed) {
        const Word* w = find(ws, p.text);
        ASSERT_NE(w, nullptr) << p.text;
        EXPECT_TRUE(w->inside(p.left, p.top, p.right, p.bottom))
            << p.text << " at " << w->x0 << "," << w->y0 << " " << w->x1 << "," << w->y1;
    }
}

// A black and white picture in the form of a QR code, as JPEG.
inline void writeQrPicture(const std::filesystem::path& path)
{
    QImage img(66, 66, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if ((x * 7 + y * 3) % 5 < 2) p.fillRect(x * 6, y * 6, 6, 6, Qt::black);
    p.end();
    img.save(QString::fromStdString(path.string()), "JPG");
}

inline offerpdf::OfferContext context(const testsupport::TempDir& dir)
{
    offerpdf::OfferContext c;
    c.orgName = "东海信达科技有限公司";
    c.serverDate = "2026-12-31";
    c.offerPdfName = "开标一览表";
    c.qrPicture = dir / "ewm.jpg";
    writeQrPicture(c.qrPicture);
    return c;
}

}  // namespace offertest
