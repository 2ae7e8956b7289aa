#include "display/connection/Handshake.h"

#include "common/ClientIdentity.h"
#include "common/LogCategories.h"
#include "common/SettingsStore.h"
#include "protocol/TextHelpers.h"
#include "common/UpdateClient.h"
#include "protocol/Commands.h"

#include <QPointer>

#include <memory>

namespace tesk {

namespace {

SettingKey Key(const char* section, const char* key)
{
    return {QString::fromLatin1(section), QString::fromLatin1(key)};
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
    check.run = [&client](std::function<void(bool)> finished) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(&client, &UpdateClient::checkFinished, &client,
                                 [once, finished](bool restartStarted) {
                                     QObject::disconnect(*once);
                                     finished(restartStarted);
                                 });
        if (!client.StartCheck()) {
            // One is running already (started by nobody else in this
            // program); this handshake does not wait for someone else's.
            QObject::disconnect(*once);
            finished(false);
        }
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
    return {Key("TESK", "RefreshConnection"), Key("TESK", "RefreshConnectionTimer"), Key("TESK", "RepeatSayInfo"),
            Key("TESK", "RepeatSayInfoTimer"), Key("TESK", "ChangeBackground"),      Key("TESK", "ChangeBackgroundTimer"),
            Key("TESK", "PreventScreenSaver"), Key("Text2Speech", "SpeedSAPI5.1")};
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
    SetStep(Step::Fetching);

    // Asked in the order they are needed; the answers come back in the same
    // order, so the handshake's own are first.
    QList<SettingKey> needed;
    if (start.checkForUpdate && m_update.settingsRead) {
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
    if (m_start.checkForUpdate && m_update.run) {
        SetStep(Step::CheckingUpdate);
        const QPointer<Handshake> self(this);
        m_update.run([self, round](bool restartStarted) {
            // Reported at most once by a check, but a check may outlive its
            // connection, and the handshake too.
            if (self && round == self->m_round)
                self->AfterUpdateCheck(restartStarted);
        });
        return;
    }
    AfterUpdateCheck(false);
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
        return;
    }
    if (m_start.registerauto) {
        qCInfo(lcConnection).noquote() << "registering as" << m_identity.GetParamValue(QStringLiteral("NAME"), true);
        const QString colour = QString::number(ReadInt(m_identity.GetParamValue(QStringLiteral("COLOR"), true), 0));
        m_send(cmd::REGISTERUPATEMACHINE,
               {m_identity.GetParamValue(QStringLiteral("NAME"), true), typeCode,
                m_identity.GetParamValue(QStringLiteral("PLACE"), true), colour, QString(), QString()});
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
    SetStep(Step::Done);
}

} // namespace tesk
