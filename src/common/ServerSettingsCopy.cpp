#include "common/ServerSettingsCopy.h"

#include "common/LogCategories.h"
#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <memory>

namespace tesk {

namespace {

ServerSettingsCopy::Clock SteadyClock()
{
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return [started] { return started->elapsed(); };
}

QString Name(const SettingKey& key)
{
    return key.section + QLatin1Char('/') + key.key;
}

} // namespace

ServerSettingsCopy::ServerSettingsCopy(QAbstractSocket& socket, QString machineName, int replyTimeoutMs, Clock clock,
                                       QObject* parent)
    : QObject(parent)
    , m_socket(&socket)
    , m_machine(std::move(machineName))
    , m_replyTimeout(std::max(0, replyTimeoutMs))
    , m_clock(clock ? std::move(clock) : SteadyClock())
{
    m_lastHeard = m_clock();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ServerSettingsCopy::expire);
    connect(&socket, &QAbstractSocket::stateChanged, this, &ServerSettingsCopy::onSocketState);
    connect(&socket, &QObject::destroyed, this, &ServerSettingsCopy::failAll);
}

ServerSettingsCopy::~ServerSettingsCopy() = default;

bool ServerSettingsCopy::connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

std::optional<QString> ServerSettingsCopy::value(const SettingKey& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> ServerSettingsCopy::read(const SettingKey& key, bool mayAsk)
{
    const auto unread = m_unread.constFind(key);
    const bool fresh = unread != m_unread.constEnd() && m_clock() - *unread <= m_replyTimeout;
    if (unread != m_unread.constEnd())
        m_unread.erase(unread);
    if (!fresh && mayAsk)
        request(key);
    return value(key);
}

void ServerSettingsCopy::seed(const QHash<SettingKey, QString>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!m_values.contains(it.key()))
            m_values.insert(it.key(), it.value());
    }
}

bool ServerSettingsCopy::isPending(const SettingKey& key) const
{
    return m_pending.contains(key);
}

bool ServerSettingsCopy::anyPending(const QList<SettingKey>& keys) const
{
    return std::any_of(keys.begin(), keys.end(), [this](const SettingKey& k) { return m_pending.contains(k); });
}

void ServerSettingsCopy::setReplyTimeout(int ms)
{
    m_replyTimeout = std::max(0, ms);
    armTimer();
}

void ServerSettingsCopy::request(const SettingKey& key)
{
    if (m_pending.contains(key) || !connected())
        return;
    m_pending.insert(key, ++m_lastAsk);
    send(key, false);
}

void ServerSettingsCopy::send(const SettingKey& key, bool shared)
{
    if (m_owed.size() >= static_cast<size_t>(MaxOwedAnswers)) {
        if (!m_stopped)
            qCWarning(lcSettings) << "the server owes" << m_owed.size()
                                  << "settings answers; no more are asked until it has answered them";
        m_stopped = true;
    }
    const QString address = shared ? QLatin1Char('\\') + key.section : m_machine + QLatin1Char('\\') + key.section;
    if (m_stopped || !connected()
        || m_socket->write(ToAnsi(ComposeFrame(cmd::GETINITEXT, {address, key.key}))) < 0) {
        settle(key);
        return;
    }
    m_owed.push_back(Owed{key, shared, false, m_clock()});
    if (!m_timer.isActive())
        armTimer();
}

void ServerSettingsCopy::ReceiveReply(const QString& value)
{
    // The clock first: an answer that comes after the limit is a late one,
    // whichever of the two the event loop happens to deliver first.
    expire();
    if (m_owed.empty()) {
        qCWarning(lcSettings) << "a settings answer that no request is owed; dropped";
        return;
    }
    const Owed answered = m_owed.front();
    m_owed.pop_front();
    // The server is working through its queue: the next request's limit
    // runs from now.
    m_lastHeard = m_clock();
    if (m_stopped && m_owed.empty()) {
        qCInfo(lcSettings) << "the server has answered everything owed; settings are asked again";
        m_stopped = false;
    }
    armTimer();
    if (answered.timedOut) {
        qCInfo(lcSettings).noquote() << "late answer for" << Name(answered.key) << "dropped";
        return;
    }
    const QString trimmed = TrimBlank(value);
    if (IsBlank(trimmed) && !answered.shared) {
        // Nothing for this machine: the shared copy is next, as for any read.
        send(answered.key, true);
        return;
    }
    m_values.insert(answered.key, trimmed);
    m_unread.insert(answered.key, m_lastHeard);
    settle(answered.key);
}

std::optional<qint64> ServerSettingsCopy::deadline() const
{
    // Requests are sent in turn and their limits run out in the same order:
    // the timed-out ones are always the oldest.
    const auto waited = std::find_if(m_owed.begin(), m_owed.end(), [](const Owed& o) { return !o.timedOut; });
    if (waited == m_owed.end())
        return std::nullopt;
    return std::max(waited->sent, m_lastHeard) + m_replyTimeout;
}

void ServerSettingsCopy::armTimer()
{
    m_timer.stop();
    if (const std::optional<qint64> due = deadline())
        m_timer.start(static_cast<int>(std::clamp<qint64>(*due - m_clock(), 0, std::numeric_limits<int>::max())));
}

void ServerSettingsCopy::expire()
{
    const qint64 now = m_clock();
    // Each request waits a whole limit from its send and from the server's
    // last answer: a server silent that long while owing it is taken as not
    // answering it. A request sent moments ago keeps its own limit.
    QList<Owed> expired;
    for (Owed& o : m_owed) {
        if (!o.timedOut && std::max(o.sent, m_lastHeard) + m_replyTimeout <= now) {
            o.timedOut = true;
            expired.append(o);
        }
    }
    for (const Owed& o : expired) {
        qCInfo(lcSettings).noquote() << "no answer in time for" << Name(o.key);
        if (!o.shared && connected())
            send(o.key, true);
        else
            settle(o.key);
    }
    armTimer();
}

void ServerSettingsCopy::onSocketState(QAbstractSocket::SocketState state)
{
    if (state != QAbstractSocket::ConnectedState)
        failAll();
}

void ServerSettingsCopy::failAll()
{
    // The answers still owed will never come on this connection.
    m_timer.stop();
    m_owed.clear();
    const QList<SettingKey> pending = m_pending.keys();
    for (const SettingKey& key : pending)
        settle(key);
}

void ServerSettingsCopy::release()
{
    failAll();
    // Told through their own objects: this copy is about to go.
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter& w : waiters) {
        if (w.context)
            QMetaObject::invokeMethod(w.context, w.done, Qt::QueuedConnection);
    }
}

void ServerSettingsCopy::settle(const SettingKey& key)
{
    if (!m_pending.remove(key))
        return;
    Q_EMIT settled(key);
    scheduleWaiters();
}

void ServerSettingsCopy::scheduleWaiters()
{
    // Never from inside a socket's signal or the caller's own code: the
    // socket or its owner may be on its way out.
    if (m_waitersScheduled)
        return;
    m_waitersScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_waitersScheduled = false;
            runWaiters();
        },
        Qt::QueuedConnection);
}

void ServerSettingsCopy::whenSettled(const QList<SettingKey>& keys, QObject* context, std::function<void()> done)
{
    Waiter waiter{{}, context, std::move(done)};
    for (const SettingKey& key : keys) {
        const auto pending = m_pending.constFind(key);
        if (pending != m_pending.constEnd())
            waiter.asks.append(Ask{key, *pending});
    }
    const bool ready = waiter.asks.isEmpty();
    m_waiters.append(std::move(waiter));
    if (ready)
        scheduleWaiters();
}

bool ServerSettingsCopy::isOpen(const Ask& ask) const
{
    // A key asked again since has a newer number: the ask waited for is over.
    const auto pending = m_pending.constFind(ask.key);
    return pending != m_pending.constEnd() && *pending == ask.number;
}

void ServerSettingsCopy::runWaiters()
{
    QList<Waiter> ready;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (!it->context) {
            it = m_waiters.erase(it);
        } else if (std::none_of(it->asks.begin(), it->asks.end(), [this](const Ask& a) { return isOpen(a); })) {
            ready.append(std::move(*it));
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (const Waiter& w : ready) {
        if (w.context)
            w.done();
    }
}

} // namespace tesk
