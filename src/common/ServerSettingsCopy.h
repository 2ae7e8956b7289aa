#pragma once

#include "common/SettingKey.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace tesk {

// What the call server holds for this client, as far as one connection has
// told us: the answers to GETINITEXT, this machine's copy first and the
// shared copy where that is blank.
//
// Nothing here waits. A request goes out at once, behind any already out;
// the answers carry no key, so they are matched to the requests in the order
// they were sent. The server answers in turn, so a request's limit runs from
// its send or from the server's last answer, whichever is later: a server
// that answers every request, slowly but in turn, is never cut off behind
// its own queue, and one that stays silent has everything owed given up one
// limit after it was sent. A request given up is still owed its answer,
// which is dropped when it comes, so that it never passes for the answer to
// a later request.
//
// A server that never answers cannot make the owed answers grow without end:
// at MaxOwedAnswers no more requests go out (the reads take what is known)
// until the server has caught up with all of them or a new connection
// starts.
class ServerSettingsCopy : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a steady clock; the limits are measured on it.
    using Clock = std::function<qint64()>;
    static constexpr int MaxOwedAnswers = 64;

    ServerSettingsCopy(QAbstractSocket& socket, QString machineName, int replyTimeoutMs, Clock clock = {},
                       QObject* parent = nullptr);
    ~ServerSettingsCopy() override;

    // The last answer for the key, trimmed (possibly blank: the server has
    // nothing); none while it has never been answered.
    std::optional<QString> value(const SettingKey& key) const;
    // What a read takes: value(), and (with `mayAsk`) the key is asked again
    // in the background so that the next read has the server's newest word.
    // An answer that has come within the last limit and that no read has
    // taken yet is as new as asking again would give: it is taken without
    // asking.
    std::optional<QString> read(const SettingKey& key, bool mayAsk = true);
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
    // False while too many answers are owed for any more requests to go out.
    bool isAsking() const { return !m_stopped; }

    // Calls `done` once the asks out for `keys` at this moment have ended
    // (answered, given up at the limit, lost connection); at once (queued)
    // when none is pending. Asks made later are not waited for: a key read
    // again and again (every list reads the announcement keys) is nearly
    // always being asked, and waiting for the last of those would wait for
    // as long as the reads go on.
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
        qint64 sent = 0; // on m_clock
    };
    // One ask of a key: its request to this machine's copy and, where that
    // is blank or not answered, to the shared copy.
    struct Ask {
        SettingKey key;
        quint64 number = 0;
    };
    struct Waiter {
        QList<Ask> asks; // out when the waiter came
        QPointer<QObject> context;
        std::function<void()> done;
    };

    bool connected() const;
    void send(const SettingKey& key, bool shared);
    void settle(const SettingKey& key);
    // When the oldest request still waited for runs out; none when nothing
    // is waited for.
    std::optional<qint64> deadline() const;
    void armTimer();
    // Gives up what the clock says has run out.
    void expire();
    void onSocketState(QAbstractSocket::SocketState state);
    void failAll();
    bool isOpen(const Ask& ask) const;
    void runWaiters();
    void scheduleWaiters();

    QPointer<QAbstractSocket> m_socket;
    QString m_machine;
    int m_replyTimeout;
    Clock m_clock;
    QTimer m_timer;
    std::deque<Owed> m_owed;
    qint64 m_lastHeard = 0; // the server's last answer, on m_clock
    bool m_stopped = false; // MaxOwedAnswers reached
    QHash<SettingKey, QString> m_values;
    QHash<SettingKey, qint64> m_unread; // answered, not yet read: when
    QHash<SettingKey, quint64> m_pending; // keys whose ask is not over: its number
    quint64 m_lastAsk = 0;
    QList<Waiter> m_waiters;
    bool m_waitersScheduled = false;
};

} // namespace tesk

Q_DECLARE_METATYPE(tesk::SettingKey)
