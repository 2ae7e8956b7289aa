/*
 * Wires the settings dialog to real connection code and a fake server, keeping every outside
 * effect visible to tests. The fake server answers through `answer`, reached through a lambda at
 * each frame, so a test can replace it after construction. The dialog is built before the
 * connection it needs; ServerConnectionLink reaches `connection` only when called, which lets the
 * connection take *dialog afterwards. Played sounds, font requests and update-version clears are
 * recorded in plain fields. The destructor removes the parts in reverse, and the query helpers
 * read widget states and the frames the server received.
 */
#include "SysRegFixture.h"

#include "protocol/TextHelpers.h"
#include "protocol/Framing.h"
#include "sysreg/RadioGroup.h"
#include "sysreg/ServerConnectionLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>

namespace tesk::test {

SysRegFixture::SysRegFixture()
    : SysRegFixture(Options())
{
}

SysRegFixture::SysRegFixture(Options opts)
    : options(std::move(opts))
    , identity(temp.settings(), {})
{
    // The display client type, set before anything reads the identity.
    identity.ClientType = TTESKClientType::ctShow;
    // Created before shown() is first used, so every user of messages gets the same target.
    if (options.realBoxes)
        boxes = std::make_unique<WidgetMessages>();
    server.listen();
    // Frames that match none of the prefixes get an empty reply.
    answer = [this](const QString& frame) -> QString {
        if (frame.startsWith(QStringLiteral("\u00A4GETSERVERVERSION:")))
            return ComposeFrame(QStringLiteral("RETSERVERVERSION"), {options.serverVersion});
        // Two resources, the second one chosen by this station.
        if (frame.startsWith(QStringLiteral("\u00A4GETALLCALLABLES:")))
            return ComposeFrame(QStringLiteral("RETALLCALLABLES"),
                                {QStringLiteral("Läkare"), QStringLiteral("12"), {}, {}, {}, {}, QStringLiteral("T"),
                                 QStringLiteral("Sköterska"), QStringLiteral("7"), {}, {}, {}, {}, QStringLiteral("T")});
        // The station has chosen resource 7, the second one listed above.
        if (frame.startsWith(QStringLiteral("\u00A4GETSTATIONCALLABLES:")))
            return ComposeFrame(QStringLiteral("RETSTATIONCALLABLES"), {QStringLiteral("7"), QStringLiteral("0")});
        // Field 1 is the settings path and field 2 the key; a missing "path|key" gives an empty
        // string from QHash::value.
        if (frame.startsWith(QStringLiteral("\u00A4GETINITEXT:"))) {
            const QString path = GetField(frame, 1, QLatin1Char(':'));
            const QString key = GetField(frame, 2, QLatin1Char(':'));
            return ComposeFrame(QStringLiteral("RETINITEXT"), {serverIni.value(path + QLatin1Char('|') + key)});
        }
        return {};
    };
    // Calls `answer` when each frame arrives, so a test's later replacement of it takes effect.
    server.setResponder([this](const QString& frame) { return answer(frame); });

    SystemRegisterServices s;
    s.settings = &temp.settings();
    s.identity = &identity;
    s.messages = &shown();
    // connection is still null here; the lambda reads it only once the dialog uses the link.
    s.connection = std::make_unique<ServerConnectionLink>([this]() -> ServerConnection& { return *connection; });
    s.update.UpdateServerVersion = [this] { return updateServerVersion; };
    // Counts clears so tests can see how often the dialog reset the stored version.
    s.update.clearUpdateServerVersion = [this] {
        ++updateClears;
        updateServerVersion.clear();
    };
    if (options.speech) {
        // Only with a script; otherwise s.speech stays unset.
        speech = std::make_unique<SpeechService>(temp.settings(), shown(), FakeSpeechBackend::factory(options.speech));
        s.speech = speech.get();
    }
    s.soundLabels = [this] { return options.soundLabels; };
    s.playSound = [this](const QString& alias) { played << alias; };
    s.pickFontName = [this](QWidget*, const QString& family) {
        fontAsked << family;
        return options.fontPick;
    };
    s.serverSavePauseMs = options.pauseMs;
    s.resourcesLimitMs = options.resourcesLimitMs;
    dialog = std::make_unique<TfrmSystreg>(std::move(s));

    ServerConnection::Clock clock;
    // A random that gives 0 for any argument, and a tick length from options, make retry timing
    // predictable.
    clock.random = [](int) { return 0; };
    clock.tickMs = options.retryTickMs;
    connection = std::make_unique<ServerConnection>(temp.settings(), identity, shown(), *dialog, clock);
    dispatcher = std::make_unique<MessageDispatcher>(model, temp.settings(), identity, shown(), *dialog, announcer);
    // The dispatcher handles what the connection receives once they are joined.
    ConnectDispatcher(*connection, *dispatcher);
}

SysRegFixture::~SysRegFixture()
{
    // The connection reports its end to the dialog; it goes first.
    dispatcher.reset();
    connection.reset();
    dialog.reset();
    // Speech goes last, after the dialog that was given its pointer.
    speech.reset();
}

UserMessages& SysRegFixture::shown()
{
    // With realBoxes the program's own message boxes are used instead of the recorder.
    if (boxes)
        return *boxes;
    return messages;
}

bool SysRegFixture::connectToServer()
{
    // The connection reads its server name and port from these stored settings.
    temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
    temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QString::number(server.port()));
    connection->ConnectToServer(false);
    // Done means connected with a green lamp, as handshakeDone checks.
    return waitUntil([this] { return handshakeDone(); });
}

bool SysRegFixture::pageLoaded()
{
    // Spara is enabled only once the page has its answers.
    return waitUntil([this] { return dialog->btnSave->isEnabled(); });
}

bool SysRegFixture::allSentArrived()
{
    connection->SendFrame(QStringLiteral("TESTEND"), {});
    return server.waitForReceived(QStringLiteral("\u00A4TESTEND:"));
}

QString SysRegFixture::state(const QString& control) const
{
    if (control.startsWith(QStringLiteral("enabled:"))) {
        // mid(8) removes the 8 characters of "enabled:" and leaves the widget name.
        const auto* w = dialog->findChild<QWidget*>(control.mid(8));
        return w ? QString::number(int(w->isEnabled())) : QStringLiteral("missing");
    }
    QObject* o = dialog->findChild<QObject*>(control);
    // Checked in turn by type; a name that is missing or of another type gives "missing".
    if (auto* g = qobject_cast<RadioGroup*>(o))
        return QString::number(g->itemIndex());
    if (auto* c = qobject_cast<QCheckBox*>(o))
        return QString::number(int(c->isChecked()));
    if (auto* b = qobject_cast<QSpinBox*>(o))
        return QString::number(b->value());
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(o))
        return QString::number(c->currentIndex());
    return QStringLiteral("missing");
}

bool SysRegFixture::handshakeDone() const
{
    return connection->isConnected() && connection->lampColour() == ServerConnection::LampGreen;
}

QStringList SysRegFixture::storedOnServer(const QString& section) const
{
    QStringList out;
    // This machine's copy of a section is stored under TESTMACHINE\<section>.
    const QString path = QStringLiteral("TESTMACHINE") + QLatin1Char('\\') + section;
    for (const QString& frame : server.frames()) {
        if (!frame.startsWith(QStringLiteral("\u00A4SETINITEXT:")))
            continue;
        // Untrimmed: the values are stored exactly as typed.
        const QStringList fields = frame.split(QLatin1Char(':'));
        // A frame such as "¤SETINITEXT:TESTMACHINE\TESK:QuietMode:0:" splits into five fields and
        // gives "QuietMode=0".
        if (fields.size() < 5 || fields[1] != path)
            continue;
        out << fields[2] + QLatin1Char('=') + fields[3];
    }
    return out;
}

QString SysRegFixture::local(const QString& section, const QString& key)
{
    // Reads the local temporary settings, not the server's.
    return temp.user(section, key);
}

} // namespace tesk::test
