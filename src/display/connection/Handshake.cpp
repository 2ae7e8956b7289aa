#include "display/connection/Handshake.h"

#include "common/ClientIdentity.h"
#include "common/LogCategories.h"
#include "common/SettingsStore.h"
#include "common/StartParameters.h"
#include "protocol/TextHelpers.h"
#include "common/UpdateClient.h"
#include "common/WallSettings.h"
#include "protocol/Commands.h"

#include <QPointer>

#include <memory>

namespace tesk {

namespace {

SettingKey Key(const char* section, const char* key)
{
    return {QString::fromLatin1(section), QString::fromLatin1(key)};
}

// `then` runs at the client's next checkFinished, and only then.
void OnNextCheckEnd(UpdateClient& client, UpdateCheck::Finished then)
{
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&client, &UpdateClient::checkFinished, &client, [once, then](bool restartStarted) {
        QObject::disconnect(*once);
        then(restartStarted);
    });
}

} // namespace

UpdateCheck UpdateCheckOf(UpdateClient& client)
{
    UpdateCheck check;
    check.settingsRead = [&client] {
        QList<UpdateCheck::Read> reads;
        for (const UpdateClient::SettingRead& read : client.SettingsRead())
            reads.append({read.key, read.serverOnly});
        return reads;
    };
    check.start = [&client](UpdateCheck::Finished finished) {
        if (client.isChecking())
            return false;
        OnNextCheckEnd(client, std::move(finished));
        return client.StartCheck();
    };
    check.whenOver = [&client](std::function<void()> then) {
        if (!client.isChecking()) {
            then();
            return;
        }
        OnNextCheckEnd(client, [then](bool) { then(); });
    };
    return check;
}

Handshake::Handshake(SettingsStore& settings, ClientIdentity& identity, Send send, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_identity(identity)
    , m_send(std::move(send))
{
}

QList<SettingKey> Handshake::FrameSettings()
{
    return {Key("TESK", "ClientNameUseDefault"), Key("TESK", "ClientName")};
}

QList<SettingKey> Handshake::ReloadedSettings()
{
    return {Key("Text2Speech", "UseSAPI5"), Key("Text2Speech", "VoiceSAPI5.1"), Key("Showing", "AlwaysShowAll"),
            Key("TESK", "ShowMode"),        Key("TESK", "Visibility"),          Key("TESK", "Painteffect"),
            Key("TESK", "ShowFontName"),    Key("TESK", "CallPrefix"),          Key("TESK", "ConfirmPrefix")};
}

QList<SettingKey> Handshake::OtherSettings()
{
    // What the first call list's announcement reads.
    return {Key("TESK", "SayBalloonInfo"),   Key("TESK", "ShowBalloonInfo"),        Key("TESK", "PlayWindowsSound"),
            Key("TESK", "ActiveWindowsSound"), Key("TESK", "ActivateClientOnBalloon")};
}

QList<SettingKey> Handshake::LaterSettings()
{
    return QList<SettingKey>{Key("TESK", "RefreshConnection"), Key("TESK", "RefreshConnectionTimer"), Key("TESK", "RepeatSayInfo"),
            Key("TESK", "RepeatSayInfoTimer"), Key("TESK", "ChangeBackground"),      Key("TESK", "ChangeBackgroundTimer"),
            Key("TESK", "PreventScreenSaver"), Key("Text2Speech", "SpeedSAPI5.1")}
        // The wall screen is applied once these have settled; fetched here, a
        // value held centrally shows from this connection on, not the next.
        + WallSettingKeys();
}

void Handshake::SetStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT stepChanged(step);
}

void Handshake::Begin(const Start& start)
{
    const quint64 round = ++m_round;
    m_start = start;
    m_checkThisRound = m_updateCheckPending && hasUpdateCheck();
    SetStep(Step::Fetching);

    // Asked in the order they are needed; the answers come back in the same
    // order, so the handshake's own are first.
    QList<SettingKey> needed;
    if (m_checkThisRound && m_update.settingsRead) {
        for (const UpdateCheck::Read& read : m_update.settingsRead()) {
            m_settings.Prefetch(read.key, read.serverOnly);
            needed.append(read.key);
        }
    }
    for (const SettingKey& key : FrameSettings()) {
        m_settings.Prefetch(key);
        needed.append(key);
    }
    for (const SettingKey& key : ReloadedSettings())
        m_settings.Prefetch(key);
    for (const SettingKey& key : OtherSettings())
        m_settings.Prefetch(key);

    m_settings.WhenSettled(ReloadedSettings(), this, [this, round] {
        if (round == m_round)
            Q_EMIT settingsReloaded();
    });
    m_settings.WhenSettled(needed, this, [this, round] { AfterFrameSettings(round); });
}

void Handshake::Abandon()
{
    ++m_round;
    SetStep(Step::Idle);
}

void Handshake::AfterFrameSettings(quint64 round)
{
    if (round != m_round)
        return;
    if (m_checkThisRound) {
        RunUpdateCheck(round);
        return;
    }
    AfterUpdateCheck(false);
}

void Handshake::RunUpdateCheck(quint64 round)
{
    SetStep(Step::CheckingUpdate);
    const QPointer<Handshake> self(this);
    // Cleared before the start: a check that ends inside it must not find
    // itself still owed by the next connection.
    m_updateCheckPending = false;
    const bool started = m_update.start([self, round](bool restartStarted) {
        // Reported at most once by a check, but a check may outlive its
        // connection, and the handshake too.
        if (self && round == self->m_round)
            self->AfterUpdateCheck(restartStarted);
    });
    if (started)
        return;
    // One is still running, begun for an earlier connection with the
    // server settings of then (a save of new ones brought this connection).
    // This connection's check stays owed, also if the connection goes
    // before it could run, and runs as soon as that one is over.
    m_updateCheckPending = true;
    qCInfo(lcConnection) << "an update check is still running; this connection's runs after it";
    if (!m_update.whenOver) {
        AfterUpdateCheck(false);
        return;
    }
    m_update.whenOver([self, round] {
        // Not from inside the other check's end.
        if (self) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, round] {
                    if (self && round == self->m_round && self->m_step == Step::CheckingUpdate)
                        self->RunUpdateCheck(round);
                },
                Qt::QueuedConnection);
        }
    });
}

void Handshake::AfterUpdateCheck(bool restartStarted)
{
    if (restartStarted) {
        qCInfo(lcConnection) << "a newer build was started; this program ends";
        ++m_round;
        SetStep(Step::Idle);
        Q_EMIT newBuildStarted();
        return;
    }
    const QString typeCode = m_identity.ClientTypeCode();
    const QString name = m_identity.GetClientName();
    if (m_start.reconnect) {
        m_send(cmd::RECONNECT, {name, typeCode});
        SetStep(Step::Done);
        Q_EMIT reannounced();
        // Nothing more is asked on a periodic reconnection.
        WhenAllSettled(FrameSettings() + ReloadedSettings() + OtherSettings());
        return;
    }
    if (m_start.registerauto) {
        const StartParameters own = StartParameters::Read(m_identity);
        qCInfo(lcConnection).noquote() << "registering as" << own.Name;
        m_send(cmd::REGISTERUPATEMACHINE,
               {own.Name, typeCode, own.Place, QString::number(own.Color), QString(), QString()});
        m_send(cmd::POSTCALLABLESLIST, {name, typeCode, m_start.callList});
    }
    SetStep(Step::AwaitingVersion);
    m_send(cmd::GETSERVERVERSION, {name, typeCode});
}

void Handshake::VersionAccepted()
{
    const QString name = m_identity.GetClientName();
    m_send(cmd::GETCALLLIST, {name, QStringLiteral("1")});
    m_send(cmd::GETKLINIKNAMN, {QStringLiteral("\u00A4\u00A4ADMIN\u00A4\u00A4"), QStringLiteral("2")});
    // Behind the call list, whose answer is not to wait for theirs.
    for (const SettingKey& key : LaterSettings())
        m_settings.Prefetch(key);
    // A second version answer on the same connection asks for the list
    // again, as the first did, but the settings have one settling per
    // connection.
    if (m_step == Step::Done)
        return;
    SetStep(Step::Done);
    WhenAllSettled(FrameSettings() + ReloadedSettings() + OtherSettings() + LaterSettings());
}

void Handshake::WhenAllSettled(const QList<SettingKey>& keys)
{
    const quint64 round = m_round;
    m_settings.WhenSettled(keys, this, [this, round] {
        if (round == m_round)
            Q_EMIT serverSettingsSettled();
    });
}

} // namespace tesk
