/*
 * Turns parec's raw 16-bit little-endian output into a growing list of samples and, once whole
 * windows fill, into one level per window from sound::WindowLevels. Read is where data enters: it
 * runs on each readyReadStandardOutput and again from now(), so levels, waitUntilRecorded,
 * msUntilHeard, heardSecondsAfter and waitForQuiet all drain parec before they judge. A sample's
 * index is its time, and window k covers samples k*WindowSamples up to (k+1)*WindowSamples. start
 * must succeed before any wait can progress; the destructor calls stop.
 */
#include "SinkRecorder.h"

#include "FakeServer.h"
#include "SoundLevels.h"

#include <QtEndian>

namespace tesk::test {

namespace {

// Ten minutes; a test or benchmark that runs longer records no more.
constexpr qsizetype MaxSamples = qsizetype(SinkRecorder::Rate) * 600;
constexpr qsizetype WindowSamples = SinkRecorder::SamplesPerMs * sound::WindowMs;

} // namespace

SinkRecorder::SinkRecorder(QObject* parent)
    : QObject(parent)
{
    // Samples also arrive whenever the event loop runs, not only when now() asks for them.
    connect(&m_parec, &QProcess::readyReadStandardOutput, this, &SinkRecorder::Read);
}

SinkRecorder::~SinkRecorder()
{
    stop();
}

bool SinkRecorder::start(const QProcessEnvironment& env, const QString& source, QString* why)
{
    m_parec.setProcessEnvironment(env);
    // Separate channels keep parec's error text out of the sample stream; that text is read only
    // for start's failure message.
    m_parec.setProcessChannelMode(QProcess::SeparateChannels);
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("-d"), source, QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(Rate), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                   QStringLiteral("--latency-msec=20")});
    if (!m_parec.waitForStarted(5000)) {
        if (why)
            *why = QStringLiteral("parec did not start: ") + m_parec.errorString();
        return false;
    }
    // The first samples say the stream is running.
    if (!waitUntilRecorded(WindowSamples, 10000)) {
        if (why)
            *why = QStringLiteral("parec recorded nothing: ") + QString::fromLocal8Bit(m_parec.readAllStandardError());
        return false;
    }
    return true;
}

void SinkRecorder::stop()
{
    if (m_parec.state() == QProcess::NotRunning)
        return;
    m_parec.terminate();
    // terminate asks parec to end; kill follows only if it has not finished within 3 s.
    if (!m_parec.waitForFinished(3000)) {
        m_parec.kill();
        m_parec.waitForFinished(3000);
    }
}

void SinkRecorder::Read()
{
    QByteArray bytes = m_odd + m_parec.readAllStandardOutput();
    // An odd byte is the first half of a sample: 641 bytes give 320 samples, and the last byte
    // waits in m_odd to lead the next read.
    m_odd = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    // Capped at MaxSamples (16000 * 600 = 9,600,000); once full, new bytes are read and dropped.
    const qsizetype count = std::min<qsizetype>(bytes.size() / 2, MaxSamples - m_samples.size());
    const qsizetype at = m_samples.size();
    m_samples.resize(at + count);
    for (qsizetype i = 0; i < count; ++i)
        m_samples[at + i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    // Levels of the windows completed by these samples only.
    const qsizetype judged = m_levels.size() * WindowSamples;
    const qsizetype whole = (m_samples.size() - judged) / WindowSamples * WindowSamples;
    if (whole > 0)
        m_levels += sound::WindowLevels(m_samples.mid(judged, whole), Rate);
}

qsizetype SinkRecorder::now()
{
    Read();
    return m_samples.size();
}

bool SinkRecorder::waitUntilRecorded(qsizetype sample, int timeoutMs)
{
    return waitUntil([&] { return now() >= sample; }, timeoutMs);
}

const QList<int>& SinkRecorder::levels()
{
    now();
    return m_levels;
}

std::optional<double> SinkRecorder::msUntilHeard(qsizetype from, int withinMs)
{
    // Rounds down, so the window that holds `from` is searched too.
    const qsizetype firstWindow = from / WindowSamples;
    // From sample 16000 with withinMs 500 the limit is 16000 + 500 * 16 = 24000.
    const qsizetype end = from + withinMs * SamplesPerMs;
    std::optional<qsizetype> heard;
    // A generous wall-clock limit: the recording itself says when to stop.
    waitUntil([&] {
        // Stops at the first heard window, or when the recording has passed the limit with none.
        heard = sound::FirstHeardWindow(levels(), firstWindow);
        return heard || m_samples.size() >= end;
    }, withinMs + 10000);
    // A heard window that starts at or after the limit counts as not heard in time.
    if (!heard || *heard * WindowSamples >= end)
        return std::nullopt;
    // The window holding `from` can start before it, so that case gives 0; 8000 samples later
    // gives 500 ms.
    return double(std::max<qsizetype>(*heard * WindowSamples - from, 0)) / SamplesPerMs;
}

double SinkRecorder::heardSecondsAfter(qsizetype from, int withinMs)
{
    const qsizetype end = from + withinMs * SamplesPerMs;
    // The result is not checked: on a stall only the windows recorded so far are counted.
    waitUntilRecorded(end, withinMs + 10000);
    return sound::HeardSeconds(levels(), from / WindowSamples, end / WindowSamples);
}

bool SinkRecorder::waitForQuiet(int quietMs, int timeoutMs)
{
    // Integer division, so any remainder of quietMs under one window is ignored.
    const qsizetype needed = quietMs / sound::WindowMs;
    return waitUntil([&] {
        const QList<int>& l = levels();
        if (l.size() < needed)
            return false;
        // Searches only the newest `needed` windows; any heard one among them means keep waiting.
        return !sound::FirstHeardWindow(l, l.size() - needed).has_value();
    }, timeoutMs);
}

} // namespace tesk::test
