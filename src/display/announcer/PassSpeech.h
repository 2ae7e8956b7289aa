#pragma once

#include "protocol/Records.h"
#include "speech/SpeechRequest.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace tesk {

class CallListModel;

// What is said of one call: "<caller> kallar på <resource>, " and a line break.
QString SayLine(const TLastSaid& call);

// The speech request for one speaking pass of the announcer: text names
// the calls handed (their say-list records as they were before the pass),
// which the pass has stamped with `stamp` as said. A call counts as said
// only once the engine has spoken it: a text given up gives the calls the
// pass still owns their earlier time back, so they are due again. A text
// said later after a failure of the synthesiser says only the calls still
// in the list that nobody confirmed meanwhile, and stamps them anew. A
// record another pass has stamped since is that pass's business.
SpeechRequest SpeechForPass(const QString& text, const QList<TLastSaid>& handed, TDateTime stamp,
                            const CallListModel& model, std::function<TDateTime()> now, QObject* owner);

} // namespace tesk
