#pragma once

// A display as the program wires it for the connection, on a server at
// 127.0.0.1:port (the simulator): settings on temporary folders with only
// the server's address (and the client's name, where given) stored
// locally, so every other setting is read from the server; the connection
// and the dispatcher on the recorded ports.
//
//   WiredDisplay d(port, {"NAME=Visning E2E"});
//   d.connection.Start();
//   QVERIFY(waitUntil([&] { return !d.model.CallList.empty(); }, 10000));

#include "common/ClientIdentity.h"
#include "display/connection/AnnouncerPort.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/ServerConnection.h"

#include "RecordingPorts.h"
#include "TempSettings.h"

#include <functional>
#include <memory>

namespace tesk::test {

using AnnouncerFactory = std::function<std::unique_ptr<AnnouncerPort>(CallListModel&, SettingsStore&)>;

struct WiredDisplayOptions {
    QString clientName;               // stored locally when not empty
    UserMessages* boxes = nullptr;    // where boxes go; the recorder when null
    AnnouncerFactory announcer;       // the recorder when null
    ServerConnection::Clock clock;
    int replyTimeoutMs = 0;           // the settings store's own when 0
    TempSettings* settings = nullptr; // an earlier start's folders (a restart); fresh ones when null
};

struct WiredDisplay : RecordedPorts {
    using Options = WiredDisplayOptions;

    WiredDisplay(quint16 port, const QStringList& arguments, Options options = {})
        : ownSettings(options.settings ? nullptr : std::make_unique<TempSettings>())
        , temp(options.settings ? *options.settings : *ownSettings)
        , identity(temp.settings(), arguments)
        , ownAnnouncer(options.announcer ? options.announcer(model, temp.settings()) : nullptr)
        , connection(temp.settings(), identity, options.boxes ? *options.boxes : messages, systemRegister,
                     options.clock)
        , dispatcher(model, temp.settings(), identity, options.boxes ? *options.boxes : messages, systemRegister,
                     ownAnnouncer ? *ownAnnouncer : static_cast<AnnouncerPort&>(announcer))
    {
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QString::number(port));
        if (!options.clientName.isEmpty()) {
            temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault"), QStringLiteral("0"));
            temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientName"), options.clientName);
        }
        if (options.replyTimeoutMs > 0)
            temp.settings().setReplyTimeout(options.replyTimeoutMs);
        identity.ClientType = TTESKClientType::ctShow;
        ConnectDispatcher(connection, dispatcher);
    }
    ~WiredDisplay() { stop(); }
    // Closes the connection; a test that hands it something that goes
    // first (an update client) stops it before that goes.
    void stop()
    {
        connection.StopTimers();
        connection.CloseConnection();
        connection.StopTimers();
    }
    WiredDisplay(const WiredDisplay&) = delete;
    WiredDisplay& operator=(const WiredDisplay&) = delete;

    std::unique_ptr<TempSettings> ownSettings;
    TempSettings& temp;
    ClientIdentity identity;
    std::unique_ptr<AnnouncerPort> ownAnnouncer;
    ServerConnection connection;
    MessageDispatcher dispatcher;
};

} // namespace tesk::test
