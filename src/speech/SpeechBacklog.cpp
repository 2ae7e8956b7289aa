#include "speech/SpeechBacklog.h"

#include "common/LogCategories.h"

#include <algorithm>
#include <utility>

namespace tesk {

SpeechBacklog::SpeechBacklog(int keepAtMost)
    : m_keepAtMost(std::max(1, keepAtMost))
{
}

// Texts still here when the service goes are not reported: their owners
// are going too.
SpeechBacklog::~SpeechBacklog() = default;

void SpeechBacklog::Finish(SpeechRequest& request, bool spoken)
{
    // Taken out first: the callback may hand over the next text.
    auto done = std::exchange(request.done, nullptr);
    request.again = nullptr;
    if (done && request.ownerAlive())
        done(spoken);
}

void SpeechBacklog::handOver(SpeechRequest request, const QString& spokenForm)
{
    m_handedOver.push_back({std::move(request), spokenForm});
}

QString SpeechBacklog::oldestSpokenForm() const
{
    return m_handedOver.empty() ? QString() : m_handedOver.front().spokenForm;
}

bool SpeechBacklog::finished(const QString& spokenForm)
{
    if (m_handedOver.empty() || m_handedOver.front().spokenForm != spokenForm)
        return false;
    SpeechRequest request = std::move(m_handedOver.front().request);
    m_handedOver.pop_front();
    Finish(request, true);
    return true;
}

void SpeechBacklog::keep(SpeechRequest request)
{
    m_kept.push_back(std::move(request));
    trimKept();
}

void SpeechBacklog::keepHandedOver()
{
    while (!m_handedOver.empty()) {
        m_kept.push_front(std::move(m_handedOver.back().request));
        m_handedOver.pop_back();
    }
    trimKept();
}

std::vector<SpeechRequest> SpeechBacklog::takeKept()
{
    std::vector<SpeechRequest> out;
    out.reserve(m_kept.size());
    for (SpeechRequest& r : m_kept)
        out.push_back(std::move(r));
    m_kept.clear();
    return out;
}

void SpeechBacklog::dropHandedOver()
{
    std::deque<HandedOver> dropped = std::exchange(m_handedOver, {});
    for (HandedOver& h : dropped)
        Finish(h.request, false);
}

void SpeechBacklog::trimKept()
{
    // A synthesiser away for a day must not come back to a day of texts:
    // the newest are the ones people still wait for.
    while (int(m_kept.size()) > m_keepAtMost) {
        SpeechRequest oldest = std::move(m_kept.front());
        m_kept.pop_front();
        qCInfo(lcSpeech) << "a text kept for speech was dropped for newer ones";
        Finish(oldest, false);
    }
}

} // namespace tesk
