/*
 * Maps a visibility number onto the window's frame hint and window state, setting the hint before
 * the state. An unknown number changes nothing and returns false.
 */
#include "display/ShowMode.h"

#include <QWidget>

namespace tesk {

bool ApplyShowMode(QWidget& window, int visibility)
{
    switch (visibility) {
    case 0:
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        window.setWindowState(Qt::WindowFullScreen);
        break;
    case 1:
        window.setWindowFlag(Qt::FramelessWindowHint, false);
        window.setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        window.setWindowFlag(Qt::FramelessWindowHint, false);
        window.setWindowState(Qt::WindowNoState);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace tesk
