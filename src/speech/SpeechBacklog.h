#pragma once

#include "speech/SpeechRequest.h"

#include <QString>

#include <deque>
#include <vector>

namespace tesk {

// The texts of the speech service that are not spoken yet: those handed to
// the engine and not finished, oldest first, and those kept for an engine
// that is not there (not ready, failed, hung), at most keepAtMost of them,
// the newest winning. Every text leaves it exactly once, through its done
// callback (unless its owner is gone by then).
class SpeechBacklog {
public:
    explicit SpeechBacklog(int keepAtMost);
    ~SpeechBacklog();
    SpeechBacklog(const SpeechBacklog&) = delete;
    SpeechBacklog& operator=(const SpeechBacklog&) = delete;

    // A text given to the engine, with the form the synthesiser is given
    // (and names when it has finished).
    void handOver(SpeechRequest request, const QString& spokenForm);
    bool speaking() const { return !m_handedOver.empty(); }
    // The spoken form of the oldest text handed over; empty when none.
    QString oldestSpokenForm() const;
    // The synthesiser finished a text. The oldest handed over is done when
    // it is that text; false otherwise (a text someone else gave it).
    bool finished(const QString& spokenForm);

    // A text that cannot be spoken now. The oldest kept text makes room.
    void keep(SpeechRequest request);
    // The engine is lost: what it had not finished is kept, before the
    // texts kept since.
    void keepHandedOver();
    int keptCount() const { return int(m_kept.size()); }
    std::vector<SpeechRequest> takeKept();

    // Everything handed over was stopped by the user, unspoken.
    void dropHandedOver();

    // Tells the request's owner (when still there) what became of it.
    static void Finish(SpeechRequest& request, bool spoken);

private:
    void trimKept();

    struct HandedOver {
        SpeechRequest request;
        QString spokenForm;
    };
    int m_keepAtMost;
    std::deque<HandedOver> m_handedOver;
    std::deque<SpeechRequest> m_kept;
};

} // namespace tesk
