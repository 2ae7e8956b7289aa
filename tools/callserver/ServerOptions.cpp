/*
 * Turns the server's command-line arguments into a ParsedOptions holding either filled
 * ServerOptions, help text or an error message. Options are declared with Swedish help texts and
 * registered with a QCommandLineParser. After parsing, each set option is checked in a fixed
 * order, and the first invalid one ends parsing with an Error outcome and its message. Numeric
 * options go through ReadNumber with an inclusive range. Options left unset keep the defaults of
 * ServerOptions and its nested config.
 */
#include "ServerOptions.h"

#include <QCommandLineParser>

namespace tesk::sim {

namespace {

// Accepts a base-10 integer, with surrounding whitespace allowed, inside [min, max] inclusive. For
// example, " 80 " gives 80, while "70000" fails against the port maximum of 65535. *out is left
// unchanged on failure.
bool ReadNumber(const QString& text, qint64 min, qint64 max, qint64* out)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < min || value > max)
        return false;
    *out = value;
    return true;
}

} // namespace

ParsedOptions ParseServerOptions(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Samtalsserver och uppdateringsserver för TESK Visningsklient: för demo, test och provkörning."));
    // Help is an ordinary option here, and parse() does not act on it, so it is reported below as
    // the Help outcome.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Visa hjälpen."));
    // Options given a value name take an argument; those without one are flags read with isSet.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP-port (0 = välj en ledig), standard 4000."),
                                  QStringLiteral("N"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Adress att lyssna på, standard 127.0.0.1."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption version(QStringLiteral("server-version"),
                                     QStringLiteral("Serverversion att svara med, standard 1.10.4."), QStringLiteral("V"));
    const QCommandLineOption clinic(QStringLiteral("clinic"), QStringLiteral("Klinikens namn."), QStringLiteral("NAME"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Skapa, bekräfta och ta bort kallelser."));
    const QCommandLineOption seedRandom(QStringLiteral("seed-random"),
                                        QStringLiteral("Startvärde för demotrafikens slumptal."), QStringLiteral("N"));
    const QCommandLineOption demoInterval(QStringLiteral("demo-interval"),
                                          QStringLiteral("Millisekunder mellan demotrafikens ändringar, standard 3000."),
                                          QStringLiteral("MS"));
    const QCommandLineOption holdCalls(
        QStringLiteral("hold-calls"),
        QStringLiteral("Demotrafikens nya kallelser väntar obekräftade minst så många sekunder, så att "
                       "visningsklientens upprepade uppläsning hinner höras (t.ex. 420), standard 0."),
        QStringLiteral("S"));
    const QCommandLineOption iniDelay(
        QStringLiteral("ini-delay-ms"),
        QStringLiteral("Varje inställningssvar (RETINITEXT) skickas så många millisekunder efter det förra, "
                       "som från en långsam server, standard 0."),
        QStringLiteral("MS"));
    // A flag read on its own, and copied to config even when --ini-delay-ms is not given.
    const QCommandLineOption iniDelayInOrder(
        QStringLiteral("ini-delay-in-order"),
        QStringLiteral("Med --ini-delay-ms: allt som servern skickar efter ett fördröjt inställningssvar väntar "
                       "bakom det (versionssvar, kallelselistor, kliniknamn), som från en riktig server som "
                       "svarar i tur och ordning."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Resurser, en per rad: nummer;namn;färg;T/F."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption builds(QStringLiteral("builds"),
                                    QStringLiteral("Katalog med programfiler som GETNEWCLIENT lämnar ut."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption requireRegistration(QStringLiteral("require-registration"),
                                                 QStringLiteral("Svara ERROR: 001 till oregistrerade klienter."));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Logga varje mottagen ram (standard)."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Ingen logg."));
    const QCommandLineOption admin(QStringLiteral("admin"),
                                   QStringLiteral("Läs kommandon från standard in (help visar dem)."));
    const QCommandLineOption setting(QStringLiteral("setting"),
                                     QStringLiteral("Förinställning i serverns kopia: Sektion;Nyckel;Värde "
                                                    "(DATOR\\Sektion för en dators kopia). Kan upprepas."),
                                     QStringLiteral("S;K;V"));
    const QCommandLineOption messageGap(QStringLiteral("message-gap"),
                                        QStringLiteral("Millisekunders paus mellan två meddelanden till en klient, "
                                                       "standard 20."),
                                        QStringLiteral("MS"));
    const QCommandLineOption fileGap(QStringLiteral("file-gap"),
                                     QStringLiteral("Millisekunders paus mellan delarna av en programfil, standard 250."),
                                     QStringLiteral("MS"));
    const QCommandLineOption soak(QStringLiteral("soak"),
                                  QStringLiteral("Soak-test: koppla ner, vägra anslutningar och skicka skräp "
                                                 "med slumpvisa mellanrum."));
    const QCommandLineOption truncateBuilds(QStringLiteral("truncate-builds"),
                                            QStringLiteral("Skicka bara första halvan av en programfil och stäng "
                                                           "sedan anslutningen (för test)."));
    const QCommandLineOption buildVersion(QStringLiteral("build-version"),
                                          QStringLiteral("Skicka programfilerna med en versionspost för denna "
                                                         "version först (för test)."),
                                          QStringLiteral("V"));
    // Only options listed here are recognised; any other name makes parse() fail as unknown.
    parser.addOptions({help, port, listen, version, clinic, demo, seedRandom, demoInterval, holdCalls, iniDelay, iniDelayInOrder, seed, builds,
                       requireRegistration, log, quiet, admin, setting, messageGap, fileGap, soak, truncateBuilds,
                       buildVersion});

    ParsedOptions result;
    // Sets the Error outcome and message on result and returns a copy of it, so each check can end
    // with return fail(...).
    const auto fail = [&](const QString& message) {
        result.outcome = ParsedOptions::Outcome::Error;
        result.message = message;
        return result;
    };
    // parse() only reports errors such as unknown options or missing values; it neither prints nor
    // exits.
    if (!parser.parse(args))
        return fail(parser.errorText());
    // Help takes precedence over every later check, including stray positional arguments and bad
    // values.
    if (parser.isSet(help)) {
        result.outcome = ParsedOptions::Outcome::Help;
        result.message = parser.helpText();
        return result;
    }
    // Only the first positional argument is named in the error.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("okänt argument: ") + parser.positionalArguments().first());

    ServerOptions& o = result.options;
    // Shared scratch for every ReadNumber call; each branch reads it only right after a successful
    // read.
    qint64 n = 0;
    if (parser.isSet(port)) {
        // 0 is accepted; the option's help text says it means choose a free port.
        if (!ReadNumber(parser.value(port), 0, 65535, &n))
            return fail(QStringLiteral("--port vill ha ett tal 0-65535"));
        o.port = quint16(n);
    }
    if (parser.isSet(listen)) {
        QHostAddress address;
        // setAddress takes numeric IPv4 or IPv6 text only, so a host name fails here.
        if (!address.setAddress(parser.value(listen)))
            return fail(QStringLiteral("--listen vill ha en IP-adress"));
        o.listenAddress = address;
    }
    if (parser.isSet(version)) {
        // A value that is only whitespace is refused, and the stored version is trimmed.
        if (parser.value(version).trimmed().isEmpty())
            return fail(QStringLiteral("--server-version får inte vara tom"));
        o.config.serverVersion = parser.value(version).trimmed();
    }
    // The clinic name is taken as given, untrimmed.
    if (parser.isSet(clinic))
        o.config.clinicName = parser.value(clinic);
    o.demo = parser.isSet(demo);
    o.soak = parser.isSet(soak);
    if (parser.isSet(seedRandom)) {
        // The range is exactly that of quint32, so the cast below cannot wrap.
        if (!ReadNumber(parser.value(seedRandom), 0, 0xFFFFFFFFLL, &n))
            return fail(QStringLiteral("--seed-random vill ha ett tal 0-4294967295"));
        o.demoSeed = quint32(n);
    }
    if (parser.isSet(demoInterval)) {
        // From 100 ms up to one hour.
        if (!ReadNumber(parser.value(demoInterval), 100, 3600000, &n))
            return fail(QStringLiteral("--demo-interval vill ha millisekunder 100-3600000"));
        o.demoIntervalMs = int(n);
    }
    if (parser.isSet(holdCalls)) {
        // Up to one day, in seconds.
        if (!ReadNumber(parser.value(holdCalls), 0, 86400, &n))
            return fail(QStringLiteral("--hold-calls vill ha sekunder 0-86400"));
        o.holdCallsSecs = int(n);
    }
    if (parser.isSet(iniDelay)) {
        // Up to ten minutes.
        if (!ReadNumber(parser.value(iniDelay), 0, 600000, &n))
            return fail(QStringLiteral("--ini-delay-ms vill ha millisekunder 0-600000"));
        o.config.iniDelayMs = int(n);
    }
    o.config.iniDelayInOrder = parser.isSet(iniDelayInOrder);
    // value() of an unset option is an empty string, so seedFile and buildsDir are empty when not
    // given.
    o.seedFile = parser.value(seed);
    o.config.update.buildsDir = parser.value(builds);
    o.config.update.truncate = parser.isSet(truncateBuilds);
    if (parser.isSet(buildVersion)) {
        if (parser.value(buildVersion).trimmed().isEmpty())
            return fail(QStringLiteral("--build-version får inte vara tom"));
        o.config.update.servedVersion = parser.value(buildVersion).trimmed();
    }
    o.config.requireRegistration = parser.isSet(requireRegistration);
    // Logging is on unless --quiet is given.
    o.log = !parser.isSet(quiet);
    o.admin = parser.isSet(admin);
    // Each --setting occurrence becomes one entry. Only its shape is checked here: at least two
    // semicolons are needed, so "A;B" fails while "Sec;Key;" passes with an empty value and
    // "S;K;V;W" passes unchanged.
    o.settings = parser.values(setting);
    for (const QString& s : std::as_const(o.settings)) {
        if (s.count(QLatin1Char(';')) < 2)
            return fail(QStringLiteral("--setting vill ha Sektion;Nyckel;Värde"));
    }
    if (parser.isSet(messageGap)) {
        // Capped at 10 seconds, the same as --file-gap.
        if (!ReadNumber(parser.value(messageGap), 0, 10000, &n))
            return fail(QStringLiteral("--message-gap vill ha millisekunder 0-10000"));
        o.config.session.messageGapMs = int(n);
    }
    if (parser.isSet(fileGap)) {
        if (!ReadNumber(parser.value(fileGap), 0, 10000, &n))
            return fail(QStringLiteral("--file-gap vill ha millisekunder 0-10000"));
        o.config.update.pieceGapMs = int(n);
    }
    return result;
}

} // namespace tesk::sim
