#pragma once

#include "SocketFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tesk::test {

// A PulseAudio server of our own with one null sink, "nullsink", whose
// monitor records whatever is played to it. It lives in a private runtime
// folder, so only processes given environment() use it: the machine's own
// sound server, if any, is never touched. The speech-dispatcher that a
// program under it spawns lives in the same folder and is ended with it.
// Should the test run be killed, the server ends by itself soon after.
class PrivateSoundServer {
public:
    // `folder` must exist; the server's runtime and configuration go below it.
    explicit PrivateSoundServer(QString folder);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // The programs this needs that are not on PATH (pulseaudio, pactl,
    // parec); empty when all are there.
    static QStringList missingTools();

    bool start(QString* why);
    void stop();

    // `base` with what a process needs to play to this server.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    QString monitorSource() const { return QStringLiteral("nullsink.monitor"); }
    QString runtimeFolder() const { return m_runtime.path(); }

private:
    QString m_folder;
    SocketFolder m_runtime;
    QProcess m_keeper; // a client while this process lives, so the server never idles out under a test
    bool m_started = false;
};

} // namespace tesk::test
