#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace tesk::test {

// The background picture of the README's board pictures: the demo's
// blue gradient.
inline QImage ScreenshotBackground()
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, 720);
    g.setColorAt(0, QColor(0x16, 0x32, 0x4f));
    g.setColorAt(1, QColor(0x2a, 0x6f, 0x97));
    p.fillRect(picture.rect(), g);
    return picture;
}

} // namespace tesk::test
