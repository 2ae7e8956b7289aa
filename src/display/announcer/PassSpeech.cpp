/*
 * Builds the speech request for one announcer pass and ties each handed call to the say-list
 * record the pass stamped. Both callbacks share one list that keeps, per call, its earlier record,
 * whether it was confirmed at pass time, and the stamp the pass last wrote. `again` rebuilds the
 * text for a retry and re-stamps only records still carrying that stamp. `done(false)` gives those
 * records their earlier time back.
 */
#include "display/announcer/PassSpeech.h"

#include "display/connection/CallListModel.h"

#include <memory>
#include <optional>
#include <utility>

namespace tesk {

namespace {

struct HandedCall {
    TLastSaid before;
    bool confirmed; // by somebody when the pass was made
    std::optional<TDateTime> stamp; // none: no longer the pass's own
};

bool SameCall(const TLastSaid& a, const TLastSaid& b)
{
    // Identity is the two numbers only, so the record is still found after its LastSaid changes.
    return a.CallLopnr == b.CallLopnr && a.CallerLopnr == b.CallerLopnr;
}

bool ConfirmedNow(const CallListModel& model, const TLastSaid& call)
{
    const TCaller* caller = model.findCaller(call.CallLopnr, call.CallerLopnr);
    // A caller the model no longer finds counts as unconfirmed.
    return caller && caller->CallComingLopnr > 0;
}

// The record of the call while it still carries the pass's stamp.
TLastSaid* OwnRecord(const CallListModel& model, const HandedCall& call)
{
    if (!call.stamp)
        return nullptr;
    for (const auto& record : model.SayList) {
        if (SameCall(*record, call.before))
            return record->LastSaid == *call.stamp ? record.get() : nullptr;
    }
    return nullptr;
}

} // namespace

QString SayLine(const TLastSaid& call)
{
    return call.CallerName + QStringLiteral(" kallar på ") + call.CallName + QStringLiteral(", \r");
}

SpeechRequest SpeechForPass(const QString& text, const QList<TLastSaid>& handed, TDateTime stamp,
                            const CallListModel& model, std::function<TDateTime()> now, QObject* owner)
{
    auto pass = std::make_shared<QList<HandedCall>>();
    for (const TLastSaid& call : handed)
        pass->append({call, ConfirmedNow(model, call), stamp});

    SpeechRequest request;
    request.text = text;
    request.setOwner(owner);
    // The callbacks hold the model by pointer, so it must outlive the request.
    const CallListModel* calls = &model;
    request.again = [pass, calls, now = std::move(now)] {
        const TDateTime at = now();
        QString text;
        for (HandedCall& call : *pass) {
            TLastSaid* record = OwnRecord(*calls, call);
            // Cleared before the checks, so a skipped call is neither restored by `done` nor
            // re-stamped by a later retry.
            call.stamp.reset();
            if (!record)
                continue;
            // Somebody is on the way since: it stays counted as said.
            if (!call.confirmed && ConfirmedNow(*calls, call.before))
                continue;
            text += SayLine(*record);
            record->LastSaid = at;
            call.stamp = at;
        }
        return text;
    };
    request.done = [pass, calls](bool spoken) {
        if (spoken)
            return;
        for (const HandedCall& call : *pass) {
            if (TLastSaid* record = OwnRecord(*calls, call))
                record->LastSaid = call.before.LastSaid;
        }
    };
    return request;
}

} // namespace tesk
