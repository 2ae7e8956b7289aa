#include "display/WindowPlacement.h"

#include "common/SettingsStore.h"
#include "protocol/TextHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tesk {

namespace {

const QString Std = QStringLiteral("STD");

bool PlacedBySystem(const QWidget& window)
{
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

} // namespace

void RestoreWindowPlacement(QWidget& window, SettingsStore& settings)
{
    if (PlacedBySystem(window))
        return;
    auto read = [&](const char* key) {
        return settings.GetIniTextDef(WindowPosSection, QString::fromLatin1(key), Std);
    };

    int w = window.width();
    int h = window.height();
    const QString fw = read("FORMWIDTH");
    if (fw.toUpper() != Std)
        w = ReadInt(fw, w);
    const QString fh = read("FORMHEIGHT");
    if (fh.toUpper() != Std)
        h = ReadInt(fh, h);
    if (w != window.width() || h != window.height())
        window.resize(w, h);

    // The current place is read before the native window exists: creating
    // it can shift what pos() reports by the frame.
    int left = window.x();
    int top = window.y();
    // Centring takes the whole window, frame included, as move() does. The
    // native window must exist for the frame to be known.
    if (!window.testAttribute(Qt::WA_WState_Created))
        window.winId();
    const QSize outer = window.frameGeometry().size();
    QScreen* scr = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = scr ? scr->geometry() : QRect(QPoint(0, 0), outer);
    const QString pl = read("POSLEFT");
    if (pl.toUpper() != Std)
        left = ReadInt(pl, left);
    else
        left = screenRect.x() + screenRect.width() / 2 - outer.width() / 2;
    const QString pt = read("POSTOP");
    if (pt.toUpper() != Std)
        top = ReadInt(pt, top);
    else
        top = screenRect.y() + screenRect.height() / 2 - outer.height() / 2;
    window.move(left, top);
}

void StoreWindowPlacement(const QWidget& window, SettingsStore& settings)
{
    if (PlacedBySystem(window))
        return;
    // The place stored is the frame's, which is what move() restores: the
    // client area's corner would creep by the frame at every run.
    // Minimised, Qt still holds the last normal place in both.
    const QRect g = window.geometry();
    const QPoint p = window.pos();
    settings.SetIniText(WindowPosSection, QStringLiteral("POSLEFT"), QString::number(p.x()));
    settings.SetIniText(WindowPosSection, QStringLiteral("POSTOP"), QString::number(p.y()));
    settings.SetIniText(WindowPosSection, QStringLiteral("FORMWIDTH"), QString::number(g.width()));
    settings.SetIniText(WindowPosSection, QStringLiteral("FORMHEIGHT"), QString::number(g.height()));
}

} // namespace tesk
