/*
 * Runs pulseaudio as a foreground child with a null sink and an anonymous socket inside its own
 * runtime folder. start() launches it with HOME and XDG_RUNTIME_DIR pointed at that folder and
 * polls until the socket appears; running() is the same check. The destructor ends the child,
 * politely first.
 */
#include "PlaybackSoundServer.h"

#include "ChildProcessTie.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace tesk::test {

namespace {
// A busy machine starts it in well under a second; this is only a limit.
constexpr int StartLimitMs = 20000;
} // namespace

PlaybackSoundServer::PlaybackSoundServer() = default;

PlaybackSoundServer::~PlaybackSoundServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Asked to exit first; killed after 5 seconds, then reaped by the last wait.
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(1000);
}

bool PlaybackSoundServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    // An empty path means pulseaudio is not on PATH; whyNot lets the caller skip instead of
    // failing.
    if (program.isEmpty()) {
        m_whyNot = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    if (!m_runtime.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return false;
    }
    // The server refuses a runtime folder that others may enter.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // It ends with this process, also when a test run is killed: it never
    // idles out under a test that pauses between sounds, and never outlives it.
    EndWithThisProcess(m_server);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n skips the default configuration; the server stays a foreground child, never idles out,
    // writes no pid file and accepts clients at socket() without a cookie.
    m_server.start(program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                             QStringLiteral("module-null-sink sink_name=nullsink"), QStringLiteral("-L"),
                             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=")
                                 + socket()});
    // Launched is not yet listening: the loop waits for the socket, every 20 ms with the event
    // loop running, until the process exits or 20 seconds pass.
    if (!m_server.waitForStarted(StartLimitMs)) {
        m_whyNot = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return false;
    }
    const QDeadlineTimer limit(StartLimitMs);
    while (!running()) {
        if (m_server.state() != QProcess::Running || limit.hasExpired()) {
            m_whyNot = QStringLiteral("pulseaudio did not take clients");
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

bool PlaybackSoundServer::running() const
{
    // The socket file alone is not enough; the process must still be alive.
    return m_server.state() == QProcess::Running && QFileInfo::exists(socket());
}

QString PlaybackSoundServer::socket() const
{
    // A runtime folder /tmp/x gives /tmp/x/native and address() unix:/tmp/x/native.
    return m_runtime.path() + QStringLiteral("/native");
}

QString PlaybackSoundServer::address() const
{
    return QStringLiteral("unix:") + socket();
}

void PlaybackSoundServer::useInThisProcess() const
{
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

} // namespace tesk::test
