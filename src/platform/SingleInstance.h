#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace tesk {

// One running program per user session. The first start takes a lock file
// and listens on a local socket of the same name; a later start finds the
// lock taken and asks the running program, over that socket, to come
// forward. Both names carry the user's name so that users sharing a machine
// (a terminal server) each run their own copy. The same socket carries a new
// build's word that it is up, which is what lets the program that started
// it end.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // baseName: "TESK_WVistor" for the program; lockDir: where the lock file
    // lives (the temporary folder unless a test says otherwise).
    explicit SingleInstance(const QString& baseName, QObject* parent = nullptr, const QString& lockDir = {});
    ~SingleInstance() override;

    // The per-user name of the lock and of the activation socket.
    QString serverName() const { return m_name; }
    static QString userName();

    // Tries to take the lock. True when this process is now the running
    // program ("the mutex was created new"); it then also listens for later
    // starts.
    bool tryAcquire();
    bool isPrimary() const { return m_primary; }

    // For a restart after an update: the old program may still hold the
    // lock for a moment. Retries every retryMs until the lock is ours, so
    // that a third start still finds a running program once the old one is
    // gone.
    void acquireWhenFree(int retryMs = 500);

    // A later start: asks the running program to come forward. True when it
    // took the request; false when nobody answered within timeoutMs.
    bool activateRunning(int timeoutMs = 2000) const;

    // A new build started by an update, once it is up: tells the program
    // that started it (still holding the lock) that it may end now. Returns
    // at once; the report goes out from the event loop. Nothing happens in
    // the program that holds the lock itself. The program that started us
    // answers whether it hands over (upAcknowledged) or not (the build was
    // refused: no answer).
    void reportUp();

    // In the program that holds the lock: decides whether a new build's
    // report that it is up is taken (this program then ends). The build
    // hears the answer. Without a decider every report is taken.
    void setUpReportDecider(std::function<bool()> decide) { m_decideUp = std::move(decide); }

Q_SIGNALS:
    // A later start asked us to come forward.
    void activationRequested();
    // A new build that this program started reports that it is up.
    void newBuildUp();
    // acquireWhenFree() got the lock.
    void acquired();
    // After reportUp(): the program that started this build hands over to it.
    void upAcknowledged();
    // After reportUp(): no program took the report (none runs any more).
    void upUnanswered();
    // After reportUp(): the program that started this build does not hand
    // over (it has refused the build).
    void upRefused();

private:
    void listen();
    void onNewConnection();
    void AnswerUpReport(QLocalSocket& socket);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QTimer m_retry;
    std::unique_ptr<QLocalSocket> m_report;
    std::function<bool()> m_decideUp;
    bool m_primary = false;
};

} // namespace tesk
