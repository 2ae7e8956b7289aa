#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tesk {

// The hand-over from this program to a new build that the update has
// started. This program ends only once the new build says, over the
// single-instance channel, that it is up (its main window shown). A build
// that does not say so within the limit (it crashed, lacked a library,
// exited at once) is refused: this program goes on, says why, and never
// starts that file again. The refusal is kept beside the stored build, in
// "<build>.refused", one "version sha256" line per refused file; a newer
// announced version, or another file of the same version, is tried afresh.
class BuildHandover : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultLimitMs = 60000;
    // At most this many refusals are remembered; the oldest go first.
    static constexpr int MaxRefusals = 16;

    explicit BuildHandover(int limitMs = DefaultLimitMs, QObject* parent = nullptr);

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
    int limitMs() const { return m_limit.interval(); }

    // The status text shown when a build is refused.
    static QString RefusedText(int version);

public Q_SLOTS:
    // The new build is up (the single-instance channel's report).
    void newBuildUp();

Q_SIGNALS:
    // This program ends now; the new build has taken over.
    void handedOver();
    // The build did not come up in time; the text says so to the user.
    void refused(const QString& statusText);

private:
    void LimitReached();
    void Remember(const QString& key);

    QTimer m_limit;
    QString m_path;
    QString m_key;
    int m_version = 0;
};

} // namespace tesk
