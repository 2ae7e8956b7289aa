#pragma once

#include "PrivateSoundServer.h"
#include "SinkRecorder.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tesk::test {

// The real display program on its own settings, against the call server
// simulator, playing to a private sound server whose output is recorded:
// what a person in the room would hear, with the simulator's admin console
// as the hand that makes and confirms calls. Each action returns the
// recording's clock at the moment the simulator sent its new call list.
class SoundScene {
public:
    struct Paths {
        QString program;   // TESKVistor
        QString simulator; // callserver
        QString seed;      // the simulator's resources
    };
    // One setting of the display: section, key, value.
    using Setting = std::tuple<QString, QString, QString>;

    explicit SoundScene(Paths paths);
    ~SoundScene();

    // Why a scene cannot be set up on this machine at all (a tool that is
    // not installed); empty when it can.
    static QString unavailable();

    // Sound server, recorder, simulator, then the display with `settings`;
    // returns once the display has asked for its call list and the
    // recording is quiet.
    bool start(const QList<Setting>& settings, QString* why);
    void stop();

    // Waits until the display's log says that its speech engine is ready
    // for the second time: it is created at the window's first activation
    // and again at the connection, and each time listing
    // speech-dispatcher's voices takes seconds (up to 40 s on a busy
    // machine). Only a wait: what was heard is judged from the recording.
    // False when the lines did not come.
    bool waitForSpeechReady(int timeoutMs);

    // A new call for `resource`; *caller gets its number.
    qsizetype newCall(int resource, const QString& name, int* caller = nullptr);
    qsizetype confirm(int resource, int caller);
    qsizetype clearAll();

    SinkRecorder& recorder() { return m_recorder; }
    // The display's log so far.
    QString programLog();
    // The ends of the display's and the simulator's logs, for a failure's message.
    QString logs();
    QString folder() const { return m_dir.path(); }

private:
    qsizetype Admin(const QString& line, QString* answer);

    Paths m_paths;
    QTemporaryDir m_dir;
    std::unique_ptr<PrivateSoundServer> m_sound;
    SinkRecorder m_recorder;
    QProcess m_simulator;
    QProcess m_program;
    QString m_simulatorLog;
    QString m_programLog;
};

} // namespace tesk::test
