#include "workspace/NodeImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace {

constexpr int Size = 16;

void page(QPainter& p, const QColor& fill)
{
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 15);
    sheet.lineTo(3, 15);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(fill);
    p.drawPath(sheet);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
}

void lines(QPainter& p)
{
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 6; y <= 12; y += 3) p.drawLine(5, y, 11, y);
}

void folder(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(QColor(140, 100, 20), 1));
    p.setBrush(fill);
    p.drawRect(1, 4, 14, 10);
    p.drawRect(1, 2, 6, 2);
}

void tick(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2));
    p.drawLine(5, 10, 8, 13);
    p.drawLine(8, 13, 14, 5);
}

void stamp(QPainter& p, const QColor& ring, bool filled)
{
    p.setPen(QPen(ring, 2));
    p.setBrush(filled ? ring : Qt::NoBrush);
    p.drawEllipse(QPointF(9.5, 10.5), 4.5, 4.5);
    if (filled) {
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(7, 10, 12, 10);
        p.drawLine(9, 8, 9, 13);
    }
}

void coin(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawEllipse(2, 2, 12, 12);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(5, 5, 8, 8);
    p.drawLine(11, 5, 8, 8);
    p.drawLine(8, 8, 8, 12);
    p.drawLine(5, 9, 11, 9);
}

QPixmap draw(int index)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: page(p, Qt::white); lines(p); break;                          // requirement, no marks
    case 1: page(p, Qt::white); lines(p); tick(p, QColor(0, 150, 0)); break;  // requirement marked
    case 2: folder(p, QColor(250, 220, 120)); break;                       // part, no document
    case 3: folder(p, QColor(250, 220, 120)); page(p, QColor(220, 235, 255)); break;  // part with a document
    case 4: coin(p, QColor(230, 150, 30)); break;                          // price node
    case 5: coin(p, QColor(230, 150, 30)); tick(p, QColor(0, 150, 0)); break;  // price saved
    case 6: page(p, QColor(255, 240, 220)); stamp(p, QColor(200, 60, 60), false); break;  // offer PDF, unsealed
    case 7: folder(p, QColor(250, 220, 120)); stamp(p, QColor(200, 30, 30), true); break;  // part sealed
    case 8: page(p, QColor(255, 240, 220)); stamp(p, QColor(200, 30, 30), true); break;    // offer PDF sealed
    case 9: page(p, QColor(235, 235, 235)); break;                         // item without a file
    case 10: page(p, QColor(220, 235, 255)); lines(p); tick(p, QColor(0, 120, 200)); break;  // item with a file
    case 11: page(p, QColor(235, 235, 235)); lines(p); break;              // no seal needed
    case 12: page(p, Qt::white); stamp(p, QColor(200, 60, 60), false); break;  // seal needed
    case 13: page(p, Qt::white); stamp(p, QColor(200, 30, 30), true); break;   // sealed
    default: break;
    }
    return pm;
}

}  // namespace

QIcon NodeImage(int index)
{
    if (index < 0 || index >= NodeImageCount) return {};
    static std::array<QIcon, NodeImageCount> icons;
    if (icons[size_t(index)].isNull()) icons[size_t(index)] = QIcon(draw(index));
    return icons[size_t(index)];
}
