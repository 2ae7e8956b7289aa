/*
 * Records each call in the shared Script, then lets the Script's flags decide the outcome: throw a
 * SpeechError, answer at once, or hold the work until the test acts. finishAttach answers an
 * attach left pending by attachesLater, finishOldest completes texts held by hangs, and skip drops
 * them.
 */
#include "FakeSpeechBackend.h"

namespace tesk::test {

FakeSpeechBackend::FakeSpeechBackend(std::shared_ptr<Script> script, QObject* parent)
    : SpeechBackend(parent)
    , m_script(std::move(script))
{
    // Each new backend takes over live, so a test reaches the newest one.
    m_script->live = this;
}

FakeSpeechBackend::~FakeSpeechBackend()
{
    // Cleared only if live is still this backend, so destroying an older backend keeps the newer
    // one in live.
    if (m_script->live == this)
        m_script->live = nullptr;
}

bool FakeSpeechBackend::attach()
{
    ++m_script->attachCalls;
    m_script->calls << QStringLiteral("attach");
    if (m_script->duringAttach)
        m_script->duringAttach();
    // attachesLater wins over attachFails: the call returns false now, and finishAttach reports
    // the scripted outcome later.
    if (m_script->attachesLater) {
        m_attaching = true;
        return false;
    }
    return !m_script->attachFails;
}

void FakeSpeechBackend::finishAttach()
{
    if (!m_attaching)
        return;
    m_attaching = false;
    Q_EMIT attachFinished(!m_script->attachFails);
}

QList<SpeechVoice> FakeSpeechBackend::voices()
{
    ++m_script->voicesCalls;
    m_script->calls << QStringLiteral("voices");
    if (m_script->voicesThrow)
        throw SpeechError("the voices cannot be listed");
    return m_script->voices;
}

bool FakeSpeechBackend::setVoice(const QString& description)
{
    m_script->calls << QStringLiteral("voice:") + description;
    if (m_script->setVoiceThrows)
        throw SpeechError("the voice cannot be set");
    // An unknown description returns false and leaves currentVoice unchanged.
    for (const SpeechVoice& v : m_script->voices) {
        if (v.description == description) {
            m_script->voiceChanges << description;
            m_script->currentVoice = description;
            return true;
        }
    }
    return false;
}

void FakeSpeechBackend::setRate(int rate)
{
    m_script->calls << QStringLiteral("rate:") + QString::number(rate);
    if (m_script->setRateThrows)
        throw SpeechError("the rate cannot be set");
    m_script->rates << rate;
}

void FakeSpeechBackend::setVolume(int percent)
{
    m_script->volumes << percent;
}

void FakeSpeechBackend::speak(const QString& text)
{
    m_script->calls << QStringLiteral("speak:") + text;
    if (m_script->speakThrows)
        throw SpeechError("the synthesiser is gone");
    // Recorded before the outcome is chosen, so spoken lists hung and given-up texts too; givesUp
    // wins over hangs.
    m_script->spoken << text;
    if (m_script->givesUp)
        Q_EMIT notSpoken(text);
    else if (m_script->hangs)
        m_unfinished << text;
    else
        Q_EMIT spoken(text);
}

void FakeSpeechBackend::finishOldest()
{
    if (!m_unfinished.isEmpty())
        Q_EMIT spoken(m_unfinished.takeFirst());
}

void FakeSpeechBackend::skip()
{
    m_script->calls << QStringLiteral("skip");
    ++m_script->skips;
    // Held texts are dropped with no signal, so a later finishOldest emits nothing.
    m_unfinished.clear();
}

SpeechBackendFactory FakeSpeechBackend::factory(std::shared_ptr<Script> script)
{
    return [script]() -> std::unique_ptr<SpeechBackend> {
        ++script->backendsMade;
        return std::make_unique<FakeSpeechBackend>(script);
    };
}

} // namespace tesk::test
