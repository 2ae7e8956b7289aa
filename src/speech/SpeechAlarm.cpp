/*
 * Implements the program's alarm with a single-shot QTimer owned by the alarm; its timeout is
 * passed on as rang(), and a later start() replaces a running wait.
 */
#include "speech/SpeechAlarm.h"

#include <QTimer>

namespace tesk {

TimerSpeechAlarm::TimerSpeechAlarm(QObject* parent)
    : SpeechAlarm(parent)
    , m_timer(new QTimer(this))
{
    // Single shot: each start() rings at most once, so every wait needs its own start().
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SpeechAlarm::rang);
}

TimerSpeechAlarm::~TimerSpeechAlarm() = default;

void TimerSpeechAlarm::start(int ms)
{
    m_timer->start(ms);
}

void TimerSpeechAlarm::stop()
{
    m_timer->stop();
}

bool TimerSpeechAlarm::isActive() const
{
    return m_timer->isActive();
}

int TimerSpeechAlarm::interval() const
{
    return m_timer->interval();
}

} // namespace tesk
