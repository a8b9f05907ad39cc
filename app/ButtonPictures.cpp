/*
 * Draws each button picture in code on an 18 by 18 grid and scales it to the pixel size asked for.
 * Each art function takes its colours from a TInk. TwoStateIcon draws the same art twice: once in
 * the button's own colours as the Normal image, and once in grey as the Disabled image. The
 * program icon is drawn at three sizes instead, so QIcon can pick the closest one for each place
 * it appears.
 */
#include "app/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// The three colours an art function paints with: fill for shapes, line for their outlines, mark
// for the details drawn over them.
struct TInk {
    QColor fill;
    QColor line;
    QColor mark;
};

// The disabled look keeps every shape and only turns its colours grey.
const TInk kGreyInk{QColor(192, 192, 192), QColor(128, 128, 128), QColor(240, 240, 240)};

QPixmap Draw(int size, const TInk& ink, const std::function<void(QPainter&, const TInk&)>& art)
{
    QPixmap picture(size, size);
    // A new pixmap's content is undefined; clearing it keeps the corners outside the shape
    // see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Art coordinates run from 0 to 18. At size 32 the factor is 32/18, about 1.78, so point 18
    // lands on pixel 32 and the art always fills the picture.
    painter.scale(size / 18.0, size / 18.0);
    art(painter, ink);
    return picture;
}

QIcon TwoStateIcon(const TInk& ink, const std::function<void(QPainter&, const TInk&)>& art)
{
    QIcon icon;
    icon.addPixmap(Draw(kButtonPictureSize, ink, art), QIcon::Normal);
    // Only the inks differ between the two images; the shapes come from the same art function.
    icon.addPixmap(Draw(kButtonPictureSize, kGreyInk, art), QIcon::Disabled);
    return icon;
}

// A downward arrow into a tray: pictures come down into the folder.
void DrawStart(QPainter& painter, const TInk& ink)
{
    painter.setPen(QPen(ink.line, 1.2));
    painter.setBrush(ink.fill);
    QPainterPath arrow;
    arrow.moveTo(6.5, 1.5);
    arrow.lineTo(11.5, 1.5);
    arrow.lineTo(11.5, 7.5);
    arrow.lineTo(15.0, 7.5);
    arrow.lineTo(9.0, 13.5);
    arrow.lineTo(3.0, 7.5);
    arrow.lineTo(6.5, 7.5);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    painter.setPen(QPen(ink.line, 1.6));
    painter.drawPolyline(QPolygonF({{1.5, 12.5}, {1.5, 16.5}, {16.5, 16.5}, {16.5, 12.5}}));
}

// A round stop sign with a cross.
void DrawClose(QPainter& painter, const TInk& ink)
{
    painter.setPen(QPen(ink.line, 1.2));
    painter.setBrush(ink.fill);
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    painter.setPen(QPen(ink.mark, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6, 6), QPointF(12, 12));
    painter.drawLine(QPointF(12, 6), QPointF(6, 12));
}

// A square in a rounded frame: the player's stop.
void DrawStop(QPainter& painter, const TInk& ink)
{
    painter.setPen(QPen(ink.line, 1.2));
    painter.setBrush(ink.fill);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink.mark);
    painter.drawRect(QRectF(5.5, 5.5, 7, 7));
}

// A framed picture with a hill and a sun.
void DrawProgram(QPainter& painter, const TInk& ink)
{
    painter.setPen(QPen(ink.line, 1.2));
    painter.setBrush(QColor(250, 250, 240));
    painter.drawRect(QRectF(1.5, 2.5, 15, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink.fill);
    const QPolygonF hill({{2.5, 14.5}, {7.5, 7.5}, {11, 11.5}, {12.5, 9.5}, {15.5, 14.5}});
    painter.drawPolygon(hill);
    painter.setBrush(ink.mark);
    painter.drawEllipse(QRectF(11, 4.5, 3, 3));
}

}  // namespace

QIcon StartPicture()
{
    return TwoStateIcon({QColor(40, 170, 60), QColor(20, 90, 30), Qt::white}, DrawStart);
}

QIcon ClosePicture()
{
    return TwoStateIcon({QColor(210, 40, 40), QColor(120, 20, 20), Qt::white}, DrawClose);
}

QIcon StopPicture()
{
    return TwoStateIcon({QColor(230, 140, 30), QColor(130, 70, 10), Qt::white}, DrawStop);
}

QIcon ProgramIcon()
{
    const TInk ink{QColor(40, 150, 60), QColor(60, 60, 60), QColor(240, 170, 20)};
    QIcon icon;
    // No mode is given, so all three sizes serve the Normal state.
    for (int size : {16, 32, 48})
        icon.addPixmap(Draw(size, ink, DrawProgram));
    return icon;
}
