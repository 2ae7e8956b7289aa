#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace tesk {

// The hand-over from this program to a new build that the update has
// started. This program ends only once the new build says, over the
// single-instance channel, that it is up (its main window shown). A build
// that does not say so within the limit (it crashed, lacked a library,
// exited at once) is refused: this program goes on, says why, ends that
// build if it still runs (so that two displays never run side by side), and
// never starts that file again. The refusal is kept beside the stored build, in
// "<build>.refused", one "version sha256" line per refused file; a newer
// announced version, or another file of the same version, is tried afresh.
// A file that cannot be read is refused by its version alone.
class BuildHandover : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultLimitMs = 60000;
    // At most this many refusals are remembered; the oldest go first.
    static constexpr int MaxRefusals = 16;
    // A refused build that is asked to end gets this long before it is
    // ended without asking.
    static constexpr int DefaultKillGraceMs = 5000;

    enum class Refusal {
        Silent, // still running at the limit, without having said it is up
        Exited, // gone before the limit, without having said it is up
    };
    Q_ENUM(Refusal)

    explicit BuildHandover(int limitMs = DefaultLimitMs, QObject* parent = nullptr,
                           int killGraceMs = DefaultKillGraceMs);

    // Starts the build detached and keeps its process id, so that a build
    // that never comes up can be ended. The update's way of starting a build.
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory);

    // What identifies a build file: its announced version and the hash of
    // its bytes. Empty when the file cannot be read.
    static QString BuildKey(const QString& path, int version);
    static QString RefusalFile(const QString& buildPath);

    // Whether this file, as that version, has already failed to come up.
    bool isRefused(const QString& path, int version) const;

    // The build has just been started; the limit starts now.
    void begin(const QString& path, int version);
    // The limit's timer is this object's only child QTimer, so that a test
    // can reach the limit early.
    bool isWaiting() const { return m_limit.isActive(); }
    int limitMs() const { return m_limitMs; }
    // The watched build's process; 0 when it was not started here.
    qint64 processId() const { return m_pid; }

    // The status text shown when a build is refused, with the reason.
    static QString RefusedText(int version, Refusal reason, int limitMs = DefaultLimitMs);

public Q_SLOTS:
    // The new build is up (the single-instance channel's report). True when
    // this program hands over to it; false when none is awaited (a report
    // after the limit comes from a refused build).
    bool newBuildUp();

Q_SIGNALS:
    // This program ends now; the new build has taken over.
    void handedOver();
    // The build did not come up in time; the text says so to the user.
    void refused(const QString& statusText);

private:
    void LimitReached();
    void Remember(const QString& key);
    void EndRefusedBuild();

    QTimer m_limit;
    int m_limitMs;
    int m_killGraceMs;
    QString m_path;
    QString m_key;
    int m_version = 0;
    // The build last started by startDetached(); 0 when unknown.
    QString m_startedProgram;
    qint64 m_startedPid = 0;
    // The build that begin() watches; 0 when it was not started here.
    qint64 m_pid = 0;
};

} // namespace tesk
