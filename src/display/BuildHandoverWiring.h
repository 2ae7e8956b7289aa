#pragma once

namespace tesk {

class BuildHandover;
class TfrmTeskShowMain;

// How the main window follows the hand-over to a new build: it closes for
// good once the new build has taken over, and a refused build's reason
// stays on its status line until the connection's next word, readable on
// the wall.
void ConnectBuildHandover(BuildHandover& handover, TfrmTeskShowMain& window);

} // namespace tesk
