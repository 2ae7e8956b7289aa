#include "display/connection/SuspendResume.h"

#include "display/connection/ServerConnection.h"

#include <algorithm>
#include <utility>

namespace tesk {

SuspendResume::SuspendResume(ServerConnection& connection, int resumePauseMs, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_resumeTimer(this)
{
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setInterval(std::max(0, resumePauseMs));
    connect(&m_resumeTimer, &QTimer::timeout, this, &SuspendResume::ResumeTimerTimer);
    connect(&m_connection, &ServerConnection::connectedToServer, this, [this] { m_everConnected = true; });
}

void SuspendResume::Suspend()
{
    // Before the close: a display that has not yet reached its server (it
    // was started before it) is still trying, and must try again after the
    // wake-up although there is no connection to reopen.
    m_wasTrying = m_wasTrying || IsTrying();
    m_resumeTimer.stop();
    m_connection.CloseConnection();
    // The close starts the ordinary retry countdown. Left running, a short
    // one connects before the machine sleeps or during the pause after the
    // wake-up, and the reopening then drops that live connection again.
    m_connection.StopRetryCountdown();
}

void SuspendResume::Resume()
{
    // A countdown may have been started since the sleep (an error reported
    // by a socket that died with the network); the reopening is the one
    // way back after the pause.
    m_wasTrying = m_wasTrying || IsTrying();
    m_connection.StopRetryCountdown();
    m_resumeTimer.start();
}

void SuspendResume::ResumeTimerTimer()
{
    const bool wasTrying = std::exchange(m_wasTrying, false);
    if (m_everConnected) {
        m_connection.ReopenAfterResume();
        return;
    }
    // Never connected: the attempts that the sleep stopped go on. Without
    // any attempt made there is no server to go to: the start-up (or the
    // settings dialog) decides when to connect.
    if (wasTrying)
        m_connection.ConnectToServer(false);
}

bool SuspendResume::IsTrying() const
{
    return m_connection.timer3().isActive()
        || m_connection.socket().state() != QAbstractSocket::UnconnectedState;
}

} // namespace tesk
