#include "display/board/StackFit.h"

#include <algorithm>
#include <limits>

namespace tesk {

StackFit FitStack(int extent, qint64 length, qint64 busiest, int floor, bool fill)
{
    const qint64 k = std::max<qint64>(busiest, 0);
    const qint64 current = std::max(extent, 0);
    // A floor wider than half the board would leave no room for even one
    // box after the header: the calls, and the box that counts them, would
    // all lie past the edge. Half the board is as readable as it gets.
    const qint64 readable = std::clamp<qint64>(floor, 0, std::max<qint64>(length / 2 - 1, 0));
    const qint64 sharing = length / (k + 1) - 1; // header and calls alike
    qint64 chosen = current;
    if (k > 0 && (current + 1) * (k + 1) > length)
        chosen = std::max(sharing, std::min(current, readable));
    if (fill) {
        // Filling is for reading from afar: it only ever enlarges what the
        // plain layout gives. Past the quarter the floor still holds, as far
        // as every call keeps its place.
        const qint64 quarter = length / 4 - 1;
        chosen = std::max({chosen, std::min(sharing, quarter), std::min(readable, sharing)});
    }
    chosen = std::clamp<qint64>(chosen, 0, std::numeric_limits<int>::max() - 1);
    StackFit fit;
    fit.extent = int(chosen);
    fit.places = std::max<qint64>(length / (chosen + 1) - 1, 1);
    return fit;
}

QString WaitingMoreText(qint64 hidden)
{
    return QStringLiteral("+%1 väntande").arg(hidden);
}

} // namespace tesk
