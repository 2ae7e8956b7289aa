#pragma once

#include <QObject>
#include <QString>

#include <QStringList>

#include <functional>
#include <vector>

namespace tesk {

class AnnouncerPort;
class CallListModel;
class MessageHandler;
class ClientIdentity;
class SettingsStore;
class SystemRegisterPort;
class UserMessages;

// Handles every message text that the main connection assembles. Pass k
// handles the k-th frame of each command in a fixed order; passes repeat
// while they handle something (RunMessagePasses, in time linear in the
// message):
//   RETSERVERVERSION (the connection's version check; a refusal drops the
//   rest), RETINITEXT, TESKCLIENTDATA, RETKLINIKNAMN, RETALLCALLABLES,
//   RETSTATIONCALLABLES, error reports (first pass only; end the message),
//   CURRENTLIST.
// RETALLCALLABLES goes before RETSTATIONCALLABLES, the order in which the
// dialog asks for them: the station answer selects entries in the list the
// other one fills, so the other order would undo the selection.
//
// A call list is shown and announced before its notice (empty list) opens,
// and a list never replaces one that came in a later message. The notices
// for an empty call list and for an unregistered client show a box and the
// dialog on its client page, and return at once. The server may send the
// same news again while they are open (an unconfigured display gets an empty
// list at every change in the clinic): the box is not shown twice, and the
// dialog already open on the client page is not reloaded under the person
// choosing resources there. Should a port ever run the event loop, a repeat
// handled inside the notice adds no notice of its own.
//
// Any failure inside a pass is shown as "Error in ClientSocket1Read!\r\r" +
// its message; the rest of that message is dropped.
class MessageDispatcher : public QObject {
    Q_OBJECT
public:
    // Gets the version text; returns false when the version is refused (the
    // rest of the message is then dropped).
    using VersionCheck = std::function<bool(const QString& versionText)>;

    MessageDispatcher(CallListModel& model, SettingsStore& settings, ClientIdentity& identity,
                      UserMessages& messages, SystemRegisterPort& systemRegister, AnnouncerPort& announcer,
                      QObject* parent = nullptr);

    void setVersionCheck(VersionCheck check) { m_versionCheck = std::move(check); }
    // Shown in the caption after the clinic name; the build's version by default.
    void setProductVersion(const QString& version) { m_productVersion = version; }

    void HandleServerMessage(const QString& text);

    // "TESK Windows Visningsklient - " + kliniknamn + "  version: " + version.
    QString caption() const;

    // The commands of the handler table in the order a pass takes them; an
    // empty name stands for the check of the text for an error report. Read
    // from the table itself, for checks that model the passes.
    QStringList passOrder();

Q_SIGNALS:
    void captionChanged(const QString& caption);
    // The first non-empty call list after an empty one (or after start).
    void minimizeTimerStartRequested();
    void boardRepaintRequested();

private:
    // The table of one message's passes; `message` is its number.
    std::vector<MessageHandler> Handlers(quint64 message);
    // `message`: the number of the message the list came in; lists are
    // applied in the order the server sent them.
    void RebuildCallList(const QString& payload, quint64 message);
    // The notices' way to the client page: shown and loaded unless the
    // dialog is open on it already.
    void PointAtClientPage();

    CallListModel& m_model;
    SettingsStore& m_settings;
    ClientIdentity& m_identity;
    UserMessages& m_messages;
    SystemRegisterPort& m_systemRegister;
    AnnouncerPort& m_announcer;
    VersionCheck m_versionCheck;
    QString m_productVersion;
    bool m_emptyListNoticeOpen = false;
    bool m_unregisteredNoticeOpen = false;
    quint64 m_messageCount = 0;    // messages handed in so far
    quint64 m_lastListMessage = 0; // the message of the last list applied
};

} // namespace tesk
