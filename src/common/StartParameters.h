#pragma once

#include "protocol/Records.h"

#include <QString>

namespace tesk {

class ClientIdentity;
class SettingsStore;

// The NAME=value parameters the program starts with, as the main window
// and the connection use them.
struct StartParameters {
    QString Name;         // NAME
    QString Place;        // PLACE
    int Color = 0;        // COLOR, 0 when not an integer (sent as given)
    // AUTOREGISTER "1": register this machine under NAME at every first
    // connection. Off when NAME or PLACE was given but refused (the wire
    // cannot carry it): a registration under no name, or with a place that
    // shifts the frame's fields, would replace the stored one.
    bool registerauto = false;
    QString paramcalllista; // CALLLIST
    QString ServerName;     // SERVERNAME, empty when not given
    QString ServerPort;     // SERVERPORT, empty when not given

    static StartParameters Read(const ClientIdentity& identity);

    // What the parameters change at start: this client's registration data,
    // the stored client name when registering automatically, and the stored
    // server when one is given.
    void Apply(ClientIdentity& identity, SettingsStore& settings) const;
};

} // namespace tesk
