#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace tesk {

class StatusLamp;

// The controls of the main window, named as the rest of the program knows
// them.
struct MainWindowControls {
    QWidget* topBar = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Inställningar..."
    QWidget* boardArea = nullptr;
    QWidget* rightBar = nullptr;
    QWidget* statusBar = nullptr;
    StatusLamp* shServerConnected = nullptr;
    QLabel* Label1 = nullptr;       // the status text
    QPushButton* Button7 = nullptr; // "&Stäng"
};

// Lays the window out at its design size, top to bottom: a bar of 41 pixels
// with the settings button at (8, 8), 121 × 25; the black board area holding
// `board`, with a right bar of width 0; a status bar of 29 pixels with the
// lamp, the status text "Ej ansluten" and, at the right edge, the close
// button (73 × 27).
MainWindowControls BuildMainWindowLayout(QWidget& window, QWidget* board, int designWidth, int designHeight);

} // namespace tesk
