#pragma once

#include "protocol/Records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tesk {

// What the pointer is over on the board, held by value: the numbers that a
// COMING needs and the name the menu shows. Nothing here points into the
// call list, which every CURRENTLIST replaces.
struct CallSelection {
    bool hasCallObject = false; // a resource (its header or one of its calls)
    int CallLopnr = 0;
    bool hasCaller = false;     // a call box; implies hasCallObject
    int CallerLopnr = 0;
    QString CallerName;
    // The "+N väntande" box of the resource: the calls it stands for.
    bool hasHiddenCallers = false; // implies hasCallObject, never hasCaller
    QString CallName;
    QStringList hiddenCallers;

    bool operator==(const CallSelection&) const = default;
};

// The box a resource shows in place of the calls that do not fit on the
// board (whose own ViewRect stays empty), as the last paint placed it.
struct OverflowBox {
    int CallLopnr = 0;
    QString CallName;
    TViewRect ViewRect;
    QStringList hiddenCallers; // their names, in list order
};

// Hit test against the rectangles of the last paint: calls before their
// resource's header, earlier resources and calls first (the upper of two
// stacked boxes wins their shared row). A "+N väntande" box lies where no
// drawn call does.
CallSelection HitTestBoard(const TCallList& callList, const std::vector<OverflowBox>& overflow, int x, int y);

// Whether the selected call is still one of the list's waiting calls.
bool StillListed(const TCallList& callList, const CallSelection& selection);

// "¤COMING:<CallLopnr>:<CallerLopnr>:COMING¤"
QString ComingFrame(int callLopnr, int callerLopnr);

} // namespace tesk
