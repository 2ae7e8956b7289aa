#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace tesk {

// A single-shot wake-up of the speech service (the next attempt to start a
// synthesiser, the limit of a text that is being spoken). The program's
// runs on a QTimer; a test rings its own by hand, so that five minutes of
// back-off take no time at all.
class SpeechAlarm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Rings once after ms; a running wait is replaced.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The wait last started.
    virtual int interval() const = 0;

Q_SIGNALS:
    void rang();
};

using SpeechAlarmFactory = std::function<std::unique_ptr<SpeechAlarm>()>;

// The program's alarm, on the event loop of the thread that makes it.
class TimerSpeechAlarm : public SpeechAlarm {
    Q_OBJECT
public:
    explicit TimerSpeechAlarm(QObject* parent = nullptr);
    ~TimerSpeechAlarm() override;

    void start(int ms) override;
    void stop() override;
    bool isActive() const override;
    int interval() const override;

private:
    QTimer* m_timer;
};

} // namespace tesk
