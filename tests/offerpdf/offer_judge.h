#pragma once
// Offer PDFs as poppler and qpdf see them, and offer data for the builders.
#include "offerpdf/OfferPdf.h"
#include "pdf/pdf_test_util.h"
#include "support/temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>
#include <QPainter>
#include <regex>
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

// A word of pdftotext -bbox, in points from the top-left corner of its page (from 1).
struct Word {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
    bool inside(double left, double top, double right, double bottom) const
    {
        return x0 >= left - 0.5 && x1 <= right + 0.5 && y0 >= top - 0.5 && y1 <= bottom + 0.5;
    }
};

inline std::vector<Word> words(const std::filesystem::path& pdf)
{
    const std::string html = run("pdftotext -enc UTF-8 -bbox " + q(pdf) + " -").output;
    std::vector<Word> out;
    int page = 0;
    static const std::regex tag(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(html.begin(), html.end(), tag), end; it != end; ++it) {
        const auto& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        out.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4)),
                       m.str(5)});
    }
    return out;
}

// The first word that is the text, or contains it when whole is false; nullptr when none.
inline const Word* find(const std::vector<Word>& ws, const std::string& text, bool whole = true)
{
    for (const auto& w : ws)
        if (whole ? w.text == text : w.text.find(text) != std::string::npos) return &w;
    return nullptr;
}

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
