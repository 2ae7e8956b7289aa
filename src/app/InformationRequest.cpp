/*
 * Answers the `--version` and `--help` requests on the command line before anything else needs to
 * start. Both texts are built from string literals, with the product name and version joined in at
 * compile time. InformationRequest scans the arguments and returns the text for the first request
 * it finds, or nothing when there is none.
 */
#include "InformationRequest.h"

namespace tesk {

namespace {

QString VersionText()
{
    // The macros must expand to string literals, because adjacent literals are joined into one at
    // compile time.
    return QStringLiteral(TESK_PRODUCT_NAME " " TESK_VERSION_STRING "\n");
}

QString HelpText()
{
    // The help text always begins with the version line, so `--help` also tells which build is
    // running.
    return VersionText() + QStringLiteral(R"(
Usage: TESKVistor [NAME=value ...]
       TESKVistor --version | --help

The display client of the TESK staff call system: shows the call server's
current calls on a call board and announces them. One copy runs per user
session; starting it again brings the running copy's window forward.

Start parameters (names in any letter case, values used trimmed and in upper case):
  SERVERNAME=host       stored as the call server's name or IPv4 address
  SERVERPORT=n          stored as the call server's port
  NAME=text             this display's name; with AUTOREGISTER=1 also its client name
  PLACE=text            this display's place
  COLOR=n               this display's colour, a decimal 0x00BBGGRR value
  AUTOREGISTER=1        register with the server at every first connection
  CALLLIST=n:i:n:i...   the resources to show: resource number and position from 0
  RESTARTING=1          start even though another copy is running (after an update)

Exit codes:
  0   --version or --help, or a second start handed over to the running copy
  1   a normal end (the tray menu's "Avsluta", the end of the session,
      SIGTERM, SIGHUP or SIGINT)

Settings: $XDG_CONFIG_HOME/Norvalis/Registry.ini (user) and
Norvalis/Registry.ini in the folders of $XDG_CONFIG_DIRS (machine: read from
the first that has a value, written to the first that exists or can be made).
Log: standard error and $XDG_STATE_HOME/Norvalis/TESK/TESKVistor.log; more
detail with QT_LOGGING_RULES, for example "tesk.*.debug=true".
)");
}

} // namespace

std::optional<QString> InformationRequest(const QStringList& arguments)
{
    // The first request found wins: "--help --version" prints the help, and "--version --help"
    // prints only the version.
    for (const QString& a : arguments) {
        // Only an exact match counts, so "--version=1" or "--VERSION" is not a request and the
        // program starts normally.
        if (a == QLatin1String("--version"))
            return VersionText();
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return HelpText();
    }
    // No text means a normal start, with the arguments then read as NAME=value parameters.
    return std::nullopt;
}

} // namespace tesk
