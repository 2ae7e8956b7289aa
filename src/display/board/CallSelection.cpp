/*
 * Turns a point on the board into a by-value selection, checks whether a selected call is still in
 * a newly replaced list, and builds the COMING frame that confirms it. The hit test reads the
 * ViewRects the last paint wrote, and the list check compares numbers only.
 */
#include "display/board/CallSelection.h"

#include "protocol/Commands.h"
#include "protocol/Framing.h"

namespace tesk {

CallSelection HitTestBoard(const TCallList& callList, const std::vector<OverflowBox>& overflow, int x, int y)
{
    CallSelection sel;
    // Null records are skipped. The first match in list order is returned, so an earlier resource
    // wins over a later one at a shared point.
    for (const auto& call : callList) {
        if (!call)
            continue;
        // The resource's calls are tested before its own rectangle, so a point inside both selects
        // the call.
        for (const auto& caller : call->CurrentCallList) {
            if (caller && caller->ViewRect.contains(x, y)) {
                sel.hasCallObject = true;
                sel.CallLopnr = call->CallLopnr;
                sel.hasCaller = true;
                sel.CallerLopnr = caller->CallerLopnr;
                sel.CallerName = caller->CallerName;
                return sel;
            }
        }
        if (call->ViewRect.contains(x, y)) {
            sel.hasCallObject = true;
            sel.CallLopnr = call->CallLopnr;
            return sel;
        }
    }
    // After the calls: the upper box wins the row it shares with the last drawn call.
    for (const OverflowBox& box : overflow) {
        if (box.ViewRect.contains(x, y)) {
            sel.hasCallObject = true;
            sel.CallLopnr = box.CallLopnr;
            sel.hasHiddenCallers = true;
            sel.CallName = box.CallName;
            sel.hiddenCallers = box.hiddenCallers;
            return sel;
        }
    }
    // Nothing was hit: every flag stays false and both numbers stay 0.
    return sel;
}

bool StillListed(const TCallList& callList, const CallSelection& selection)
{
    // Only a call box can still be listed; a header or "+N väntande" selection never is.
    if (!selection.hasCaller)
        return false;
    for (const auto& call : callList) {
        // The caller number is looked for only under the resource with the same CallLopnr.
        if (!call || call->CallLopnr != selection.CallLopnr)
            continue;
        for (const auto& caller : call->CurrentCallList) {
            if (caller && caller->CallerLopnr == selection.CallerLopnr)
                return true;
        }
    }
    return false;
}

QString ComingFrame(int callLopnr, int callerLopnr)
{
    return ComposeFrame(cmd::COMING, {QString::number(callLopnr), QString::number(callerLopnr)});
}

} // namespace tesk
