#pragma once

#include <QString>
#include <QtGlobal>

namespace tesk {

// How far the header and call boxes reach along the direction in which a
// resource's calls are stacked (down a column, along a row), and how many
// call boxes that leaves room for.
struct StackFit {
    int extent = 0;     // V in columns, U in rows
    qint64 places = 0;  // call boxes wholly on the board, at least 1
};

// `extent` is what the names' proportions give. At that extent the boxes go
// on at a pitch of extent + 1 after the header, so `busiest` calls need
// (extent + 1) * (busiest + 1) of the board's `length`. When they do not
// get it (and there are calls), the extent shrinks until they do, but never below `floor`, the
// least extent at which a caller's name is still readable (nor ever grows
// to reach it). The floor itself gives way at half the length, so that one
// box always lies wholly on the board after the header. With `fill` the
// boxes share the length equally whether they need to or not, up to a
// quarter of it each, and grow to the floor where it lies beyond the
// quarter as long as every call still has its place; never smaller than
// without `fill`. A board on which everything fits without `fill` keeps
// `extent` as it is.
StackFit FitStack(int extent, qint64 length, qint64 busiest, int floor, bool fill);

// The box shown in place of the calls that do not fit: "+N väntande".
QString WaitingMoreText(qint64 hidden);

} // namespace tesk
