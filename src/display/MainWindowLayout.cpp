/*
 * Builds the main window's widget tree in one pass and returns each control it creates, so callers
 * can connect them. A zero-margin vertical layout stacks a fixed-height top bar, a stretching
 * middle row and a fixed-height status bar. Every widget is given the window or one of its bars as
 * parent, so Qt deletes them all with the window.
 */
#include "display/MainWindowLayout.h"

#include "display/AppIcon.h"
#include "display/StatusLamp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesk {

MainWindowControls BuildMainWindowLayout(QWidget& window, QWidget* board, int designWidth, int designHeight)
{
    MainWindowControls c;
    window.setFont(QFont(QStringLiteral("Tahoma"), 8));
    window.setWindowIcon(AppIcon());
    window.resize(designWidth, designHeight);

    // Installing the layout on the window makes its contents follow the window's size; zero
    // margins and spacing let the bars meet the edges and each other.
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    c.topBar = new QWidget(&window);
    c.topBar->setObjectName(QStringLiteral("topBar"));
    c.topBar->setFixedHeight(41);
    c.BitBtn1 = new QPushButton(QStringLiteral("Inst\u00E4llningar..."), c.topBar);
    c.BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The top bar has no layout, so this absolute geometry keeps the button in place whatever the
    // window's width.
    c.BitBtn1->setGeometry(8, 8, 121, 25);
    // Tab focus only: clicking the button does not take keyboard focus away from the board.
    c.BitBtn1->setFocusPolicy(Qt::TabFocus);
    outer->addWidget(c.topBar);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    c.boardArea = new QWidget(&window);
    c.boardArea->setObjectName(QStringLiteral("boardArea"));
    c.boardArea->setAutoFillBackground(true);
    QPalette black = c.boardArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    c.boardArea->setPalette(black);
    auto* boardLayout = new QVBoxLayout(c.boardArea);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the board to this layout reparents it to the board area, so it is deleted with the
    // window.
    boardLayout->addWidget(board);
    // Stretch 1 gives all spare width to the board area, while the zero-width right bar takes
    // none.
    middle->addWidget(c.boardArea, 1);
    c.rightBar = new QWidget(&window);
    c.rightBar->setObjectName(QStringLiteral("rightBar"));
    c.rightBar->setFixedWidth(0);
    middle->addWidget(c.rightBar);
    // The bars have fixed heights, so this stretch hands every extra pixel of height to the board
    // row.
    outer->addLayout(middle, 1);

    c.statusBar = new QWidget(&window);
    c.statusBar->setObjectName(QStringLiteral("statusBar"));
    c.statusBar->setFixedHeight(29);
    auto* status = new QHBoxLayout(c.statusBar);
    status->setContentsMargins(2, 1, 0, 1);
    status->setSpacing(5);
    c.shServerConnected = new StatusLamp(c.statusBar);
    c.shServerConnected->setObjectName(QStringLiteral("shServerConnected"));
    status->addWidget(c.shServerConnected, 0, Qt::AlignTop);
    c.Label1 = new QLabel(QStringLiteral("Ej ansluten"), c.statusBar);
    c.Label1->setObjectName(QStringLiteral("Label1"));
    // The label's stretch pushes the close button to the right edge of the status bar.
    status->addWidget(c.Label1, 1, Qt::AlignVCenter);
    c.Button7 = new QPushButton(QStringLiteral("&St\u00E4ng"), c.statusBar);
    c.Button7->setObjectName(QStringLiteral("Button7"));
    c.Button7->setFixedSize(73, 27);
    c.Button7->setToolTip(QStringLiteral("St\u00E4nger TESK Windows Visningsklient"));
    status->addWidget(c.Button7, 0, Qt::AlignRight | Qt::AlignVCenter);
    outer->addWidget(c.statusBar);
    return c;
}

} // namespace tesk
