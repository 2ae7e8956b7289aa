#pragma once

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace tesk {

// A setting's address: section and key.
struct SettingKey {
    QString section;
    QString key;

    bool operator==(const SettingKey&) const = default;
};

inline size_t qHash(const SettingKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.section, k.key);
}

// What the call server holds for this client, as far as one connection has
// told us: the answers to GETINITEXT, this machine's copy first and the
// shared copy where that is blank.
//
// Nothing here waits. A request goes out at once, behind any already out;
// the answers carry no key, so they are matched to the requests in the order
// they were sent. Each request has its own limit from its own send; one that
// runs out still owes its answer, which is dropped when it comes, so that it
// never passes for the answer to a later request.
class ServerSettingsCopy : public QObject {
    Q_OBJECT
public:
    ServerSettingsCopy(QAbstractSocket& socket, QString machineName, int replyTimeoutMs,
                       QObject* parent = nullptr);
    ~ServerSettingsCopy() override;

    // The last answer for the key, trimmed (possibly blank: the server has
    // nothing); none while it has never been answered.
    std::optional<QString> value(const SettingKey& key) const;
    // Takes over what an earlier connection to the same server learnt, as a
    // start until the fresh answers come.
    void seed(const QHash<SettingKey, QString>& values);
    QHash<SettingKey, QString> values() const { return m_values; }

    // Asks the server for the key unless it is being asked already.
    void request(const SettingKey& key);
    bool isPending(const SettingKey& key) const;
    bool anyPending(const QList<SettingKey>& keys) const;
    // Requests sent whose answer has not come yet, timed-out ones included.
    int owedAnswers() const { return static_cast<int>(m_owed.size()); }

    // Calls `done` once every one of `keys` has been answered or given up
    // (limit, lost connection); at once (queued) when none is pending.
    // Nothing is called once `context` is gone.
    void whenSettled(const QList<SettingKey>& keys, QObject* context, std::function<void()> done);

    // This copy is being replaced: what it was asked ends unanswered, and
    // everyone waiting on it is told now.
    void release();

    // Every RETINITEXT value of this connection, in arrival order.
    void ReceiveReply(const QString& value);

    void setReplyTimeout(int ms);

Q_SIGNALS:
    // A key's ask is over; value() tells what the server said, if anything.
    void settled(const tesk::SettingKey& key);

private:
    struct Owed {
        SettingKey key;
        bool shared = false;
        bool timedOut = false;
        qint64 deadline = 0; // on m_clock
    };
    struct Waiter {
        QList<SettingKey> keys;
        QPointer<QObject> context;
        std::function<void()> done;
    };

    bool connected() const;
    void send(const SettingKey& key, bool shared);
    void settle(const SettingKey& key);
    void armTimer();
    void onTimer();
    void onSocketState(QAbstractSocket::SocketState state);
    void failAll();
    void runWaiters();
    void scheduleWaiters();

    QPointer<QAbstractSocket> m_socket;
    QString m_machine;
    int m_replyTimeout;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Owed> m_owed;
    QHash<SettingKey, QString> m_values;
    QSet<SettingKey> m_pending; // keys whose ask is not over
    QList<Waiter> m_waiters;
    bool m_waitersScheduled = false;
};

} // namespace tesk

Q_DECLARE_METATYPE(tesk::SettingKey)
