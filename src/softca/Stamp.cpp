#include "softca/Stamp.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace softca {

namespace {
QFont stampFont(double pixels, bool bold)
{
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(std::max(1, static_cast<int>(pixels)));
    f.setBold(bold);
    return f;
}
}  // namespace

pdf::RgbaImage toRgba(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    pdf::RgbaImage out;
    out.width = image.width();
    out.height = image.height();
    out.rgb.reserve(static_cast<size_t>(out.width) * out.height * 3);
    out.alpha.reserve(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            out.rgb += static_cast<char>(line[4 * x]);
            out.rgb += static_cast<char>(line[4 * x + 1]);
            out.rgb += static_cast<char>(line[4 * x + 2]);
            out.alpha += static_cast<char>(line[4 * x + 3]);
        }
    }
    return out;
}

pdf::RgbaImage renderStamp(const std::string& holder, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QColor red(220, 20, 20);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double s = pixels;
        p.setPen(QPen(red, s * 0.035));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94));

        // Five-pointed star in the middle.
        QPainterPath star;
        const double cx = s / 2, cy = s / 2, outer = s * 0.15, inner = outer * 0.382;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? inner : outer;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawPath(star);

        // The holder's name along the upper arc.
        const QString name = QString::fromUtf8(holder.c_str());
        const int n = std::max<int>(1, static_cast<int>(name.size()));
        const double span = std::min(250.0, 22.0 * n + 40.0) * M_PI / 180.0;
        const double radius = s * 0.36;
        p.setFont(stampFont(s * std::min(0.13, 1.6 / (n + 4)), true));
        p.setPen(red);
        const QFontMetricsF fm(p.font());
        for (int i = 0; i < n; ++i) {
            const double a = -M_PI / 2 - span / 2 + (n == 1 ? span / 2 : span * i / (n - 1));
            p.save();
            p.translate(cx + radius * std::cos(a), cy + radius * std::sin(a));
            p.rotate((a + M_PI / 2) * 180.0 / M_PI);
            const QString ch = name.mid(i, 1);
            p.drawText(QPointF(-fm.horizontalAdvance(ch) / 2, fm.ascent() / 2), ch);
            p.restore();
        }
        // The caption under the star.
        p.setFont(stampFont(s * 0.09, true));
        const QString caption = QString::fromUtf8("电子签章");
        const QFontMetricsF cm(p.font());
        p.drawText(QPointF(cx - cm.horizontalAdvance(caption) / 2, s * 0.78), caption);
    }
    return toRgba(image);
}

TextPicture renderWatermarkText(const std::string& text, double fontPoints)
{
    const double scale = 4.0;  // pixels per point
    const QFont font = stampFont(fontPoints * scale, false);
    const QFontMetricsF fm(font);
    const QString t = QString::fromUtf8(text.c_str());
    const int w = std::max(1, static_cast<int>(std::ceil(fm.horizontalAdvance(t) + 4)));
    const int h = std::max(1, static_cast<int>(std::ceil(fm.height() + 4)));
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor(128, 128, 128, 110));
        p.drawText(QPointF(2, 2 + fm.ascent()), t);
    }
    TextPicture out;
    out.image = toRgba(image);
    out.widthPoints = w / scale;
    out.heightPoints = h / scale;
    return out;
}

}  // namespace softca
