#pragma once

class QWidget;

namespace tesk {

// TESK/Visibility applied to the main window once calls exist: 0 full
// screen without a border, over the panels (a wall display shows the board
// and nothing else); 1 minimised; 2 a normal window; both with a border.
// Any other value changes nothing and gives false. Changing the frame hides
// a window: the caller shows it again if it was visible.
bool ApplyShowMode(QWidget& window, int visibility);

} // namespace tesk
