#pragma once

#include "SocketFolder.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tesk::test {

// A PulseAudio server of the test's own, in a runtime folder of its own,
// with one sink that plays into nothing: sounds and speech are really
// played on a machine without an audio device, and nothing reaches the
// speakers of one that has them.
//
//   PlaybackSoundServer sound;
//   if (!sound.start())
//       QSKIP(qPrintable(sound.whyNot()));
//   sound.useInThisProcess();   // before the first sound or synthesiser
class PlaybackSoundServer {
public:
    PlaybackSoundServer();
    ~PlaybackSoundServer();
    PlaybackSoundServer(const PlaybackSoundServer&) = delete;
    PlaybackSoundServer& operator=(const PlaybackSoundServer&) = delete;

    // Starts the server and waits until it takes clients; false (and
    // whyNot()) when pulseaudio is not installed or does not come up.
    bool start();
    bool running() const;
    QString whyNot() const { return m_whyNot; }
    // "unix:<socket>"
    QString address() const;
    // Points this process (and what it starts, such as a speech daemon)
    // at the server: PULSE_SERVER and XDG_RUNTIME_DIR.
    void useInThisProcess() const;

private:
    QString socket() const;

    QTemporaryDir m_temp;
    // The speech daemon's socket, the longest, lands here too.
    SocketFolder m_runtime{m_temp.path(), QStringLiteral("speech-dispatcher/speechd.sock")};
    QProcess m_server;
    QString m_whyNot;
};

} // namespace tesk::test
