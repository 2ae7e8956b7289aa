/*
 * Builds one sound test from five parts, started by start in order: a temporary folder tree, a
 * private sound server, a recorder on that server's monitor source, the call server simulator and
 * the display program. All three processes share one environment taken from the sound server, with
 * the XDG folders and TMPDIR moved into the temporary tree. Admin writes a console line to the
 * simulator's input, waits for an answer line and returns the recorder's sample count; newCall,
 * confirm and clearAll wrap it. Process reads consume their output, so the logs pile up in
 * m_simulatorLog and m_programLog for later searches.
 */
#include "SoundScene.h"

#include "FakeServer.h"
#include "SimulatorProcess.h"

#include "common/InstallationPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tesk::test {

SoundScene::SoundScene(Paths paths)
    : m_paths(std::move(paths))
{
}

SoundScene::~SoundScene()
{
    // Ends the processes even after a failed start, since stop checks each part's state.
    stop();
}

QString SoundScene::unavailable()
{
    const QStringList missing = PrivateSoundServer::missingTools();
    if (!missing.isEmpty())
        return QStringLiteral("%1 not installed (Debian: pulseaudio, pulseaudio-utils)").arg(missing.join(QStringLiteral(", ")));
    return {};
}

bool SoundScene::start(const QList<Setting>& settings, QString* why)
{
    // Sets *why only when given and returns false, so each failing step is a single return.
    const auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString root = m_dir.path();
    // config/Norvalis receives Registry.ini below, and run becomes the display's working folder
    // and the base of its settings key.
    for (const char* sub : {"sound", "config/Norvalis", "xdg", "data", "state", "tmp", "run"})
        QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(sub));

    m_sound = std::make_unique<PrivateSoundServer>(root + QStringLiteral("/sound"));
    QString reason;
    if (!m_sound->start(&reason))
        return fail(reason);
    // Starting from the sound server's environment makes every child play to that server.
    QProcessEnvironment env = m_sound->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/xdg"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    // The recorder starts before the simulator and the display, so everything they play is on the
    // recording.
    if (!m_recorder.start(env, m_sound->monitorSource(), &reason))
        return fail(reason);

    m_simulator.setProcessEnvironment(env);
    QString out;
    const quint16 port = StartSimulator(m_simulator, m_paths.simulator,
                                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--listen"),
                                         QStringLiteral("127.0.0.1"), QStringLiteral("--admin"), QStringLiteral("--seed"),
                                         m_paths.seed},
                                        &out);
    // A port of 0 means the simulator failed; its stdout and stderr go into the message.
    if (port == 0)
        return fail(QStringLiteral("the simulator did not start: ") + out
                    + QString::fromUtf8(m_simulator.readAllStandardError()));

    // The display's settings, as the settings dialog stores them, under the
    // key of its start folder.
    const QString run = root + QStringLiteral("/run");
    // For a setting ("TESK", "QuietMode", "0") this adds key + "TESK\QuietMode=0" under
    // [SOFTWARE].
    QString ini = QStringLiteral("[SOFTWARE]\n");
    const QString key = QStringLiteral("Norvalis\\") + SettingsSubKeyFor(run);
    for (const auto& [section, name, value] : settings)
        ini += key + section + QLatin1Char('\\') + name + QLatin1Char('=') + value + QLatin1Char('\n');
    QFile file(root + QStringLiteral("/config/Norvalis/Registry.ini"));
    // QFile::write returns -1 on error, which the check below catches.
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write the settings: ") + file.errorString());
    file.close();

    // offscreen needs no display; the rule turns on the tesk.speech info lines that
    // waitForSpeechReady counts.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false;tesk.speech.info=true"));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(run);
    // Merged channels put the display's stdout and stderr in one log for programLog.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(m_paths.program,
                    {QStringLiteral("SERVERNAME=127.0.0.1"), QStringLiteral("SERVERPORT=%1").arg(port),
                     QStringLiteral("AUTOREGISTER=1"), QStringLiteral("NAME=LJUDPROV"), QStringLiteral("PLACE=Ljudprov"),
                     QStringLiteral("CALLLIST=1:0:2:1:3:2")});
    if (!m_program.waitForStarted(10000))
        return fail(QStringLiteral("the display did not start: ") + m_program.errorString());

    // Connected, accepted and asked for its calls.
    const bool asked = waitUntil([&] {
        m_simulatorLog += QString::fromUtf8(m_simulator.readAllStandardError());
        return m_simulatorLog.contains(QStringLiteral("<- \u00A4GETCALLLIST")) || m_program.state() != QProcess::Running;
    }, 30000);
    if (!asked || m_program.state() != QProcess::Running)
        return fail(QStringLiteral("the display did not ask for its calls\n") + logs());
    // Whatever played at start-up must end, with 500 ms of quiet, before tests measure from the
    // clock.
    if (!m_recorder.waitForQuiet(500, 10000))
        return fail(QStringLiteral("the sound card does not go quiet"));
    return true;
}

bool SoundScene::waitForSpeechReady(int timeoutMs)
{
    // programLog keeps every earlier line, so both ready lines count however far apart they came.
    return waitUntil([&] { return programLog().count(QStringLiteral(" tesk.speech: speech ready")) >= 2; }, timeoutMs);
}

void SoundScene::stop()
{
    if (m_program.state() != QProcess::NotRunning) {
        // The display gets 10 s to end on terminate before it is killed.
        m_program.terminate();
        if (!m_program.waitForFinished(10000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    StopSimulator(m_simulator);
    m_recorder.stop();
    if (m_sound)
        m_sound->stop();
}

qsizetype SoundScene::Admin(const QString& line, QString* answer)
{
    // Drops any stale output so the line read next answers this command.
    m_simulator.readAllStandardOutput();
    m_simulator.write(line.toUtf8() + '\n');
    QString got;
    waitUntil([&] {
        got += QString::fromUtf8(m_simulator.readAllStandardOutput());
        // Only the first full line is awaited; the answer is then trimmed.
        return got.contains(QLatin1Char('\n'));
    }, 10000);
    // The simulator sends the new list before it answers: the recording's
    // clock now is at most one delivery (20 ms) past that moment.
    const qsizetype clock = m_recorder.now();
    if (answer)
        *answer = got.trimmed();
    return clock;
}

qsizetype SoundScene::newCall(int resource, const QString& name, int* caller)
{
    QString answer;
    const qsizetype clock = Admin(QStringLiteral("call %1 %2").arg(resource).arg(name), &answer);
    // A number such as "kallelse 5 till resurs ..." gives 5; an answer that does not match gives 0
    // through toInt of an empty capture.
    static const QRegularExpression made(QStringLiteral("^kallelse (\\d+) till resurs"));
    if (caller)
        *caller = made.match(answer).captured(1).toInt();
    return clock;
}

qsizetype SoundScene::confirm(int resource, int caller)
{
    return Admin(QStringLiteral("confirm %1 %2 Expeditionen").arg(resource).arg(caller), nullptr);
}

qsizetype SoundScene::clearAll()
{
    return Admin(QStringLiteral("clearall"), nullptr);
}

QString SoundScene::programLog()
{
    // readAll consumes what it reads, so earlier output lives only in m_programLog.
    m_programLog += QString::fromUtf8(m_program.readAll());
    return m_programLog;
}

QString SoundScene::logs()
{
    m_simulatorLog += QString::fromUtf8(m_simulator.readAllStandardError());
    // Only the last 6000 and 4000 characters, so a failure message stays readable.
    return QStringLiteral("--- display:\n") + programLog().right(6000) + QStringLiteral("--- simulator:\n")
        + m_simulatorLog.right(4000);
}

} // namespace tesk::test
