#pragma once

#include <QString>

class QSpinBox;

namespace tesk {

// How the dialog writes check boxes: "-1" checked, "0" clear.
inline QString BoolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// A ":" ends a field and a "¤" a frame on the wire wherever they stand: a
// text holding either would reach the server's copies cut short (the
// store keeps it out of them), and every display that falls back to those
// copies would show text nobody typed.
inline bool HoldsWireSeparator(const QString& text)
{
    return text.contains(QLatin1Char(':')) || text.contains(QChar(0x00A4));
}
inline const QString WireSeparatorRefused = QStringLiteral("Texten får inte innehålla tecknen ':' och '¤'.");

// A spin box as typed: its text read as a decimal integer, the box's lower
// bound when the text is not one (an emptied box).
int SpinBoxValue(const QSpinBox& box);
// The same for a box without real bounds: `empty` when the text is not one.
int SpinBoxValue(const QSpinBox& box, int empty);

} // namespace tesk
