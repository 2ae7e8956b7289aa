/*
 * Wires the hand-over to the window: handedOver sets CloseNow so that close() ends the program
 * rather than hiding it, and refused writes its text into Label1.
 */
#include "display/BuildHandoverWiring.h"

#include "common/BuildHandover.h"
#include "display/MainWindow.h"

#include <QLabel>

namespace tesk {

void ConnectBuildHandover(BuildHandover& handover, TfrmTeskShowMain& window)
{
    QObject::connect(&handover, &BuildHandover::handedOver, &window, [&window] {
        window.CloseNow = true;
        window.close();
    });
    QObject::connect(&handover, &BuildHandover::refused, window.Label1, &QLabel::setText);
}

} // namespace tesk
