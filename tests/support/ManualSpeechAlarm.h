#pragma once

#include "speech/SpeechAlarm.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace tesk::test {

// An alarm that rings only when the test says so:
//
//   auto alarms = std::make_shared<ManualSpeechAlarm::Made>();
//   timing.alarms = ManualSpeechAlarm::factory(alarms);
//   ...
//   alarms->at(0)->interval();   // what the code asked to wait
//   alarms->at(0)->ring();       // as if that time had passed
class ManualSpeechAlarm : public SpeechAlarm {
    Q_OBJECT
public:
    using Made = QList<QPointer<ManualSpeechAlarm>>;

    void start(int ms) override
    {
        m_interval = ms;
        m_active = true;
        ++starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    // Rings when running, as the time being up; false when not running.
    bool ring()
    {
        if (!m_active)
            return false;
        m_active = false;
        Q_EMIT rang();
        return true;
    }

    int starts = 0;

    // A factory that lists every alarm it makes, in order.
    static SpeechAlarmFactory factory(std::shared_ptr<Made> made)
    {
        return [made]() -> std::unique_ptr<SpeechAlarm> {
            auto alarm = std::make_unique<ManualSpeechAlarm>();
            made->append(alarm.get());
            return alarm;
        };
    }

private:
    bool m_active = false;
    int m_interval = 0;
};

} // namespace tesk::test
