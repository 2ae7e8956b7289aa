#pragma once

#include <QString>

class QWidget;

namespace tesk {

class SettingsStore;

// The main window's size and place, kept in the section
// "TESK_WShowWindowsPos" under FORMWIDTH, FORMHEIGHT, POSLEFT and POSTOP.
// A value "STD" (in any letter case, or missing) means none saved: the
// design size, centred on the screen.
inline const QString WindowPosSection = QStringLiteral("TESK_WShowWindowsPos");

// Applies the saved size, then the saved place (or centres the window);
// a non-numeric value keeps what the window has. Nothing while the window
// is maximised or full screen: its placement is the window system's then.
void RestoreWindowPlacement(QWidget& window, SettingsStore& settings);

// Stores the place of the frame (what restoring moves) and the size of the
// client area, unless the window is maximised or full screen.
void StoreWindowPlacement(const QWidget& window, SettingsStore& settings);

} // namespace tesk
