/*
 * Tests SettingsStore, which reads a setting from a user registry layer, then a machine layer, and
 * then asks a server over a TCP socket for a client-specific copy and then a shared copy. It also
 * writes each value to both registry layers and to the server. Each test builds a TempSettings,
 * which holds temporary registry folders and a store. Where the server matters, the test also
 * builds a FakeServer whose responder turns each received frame into a reply. The helpers build
 * the exact frames the server should see and the answers it sends back. Reads never block: a read
 * that must ask the server returns ERROR at once, and later reads see the answer once settle() has
 * seen WhenSettled fire. The registry wrappers in the anonymous namespace pass reads through to
 * the temporary layers but make machine-layer writes throw or fail, so error reporting and the
 * failure mark can be checked.
 */
#include "FakeServer.h"
#include "TempSettings.h"

#include "common/RegistryLayout.h"
#include "common/SettingsStore.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace tesk;
using namespace tesk::test;

namespace {

// Marker used in data rows for "this key is not written at all"; each test compares against it
// before calling setUser or setMachine, so it is never stored.
const QString Absent = QStringLiteral("<absent>");
// In an answersInOrder list, this entry makes the responder return an empty reply, so the server
// stays silent and the store's reply timer has to run out.
const QString NoAnswer = QStringLiteral("<no answer>");

// Builds the frame the server answers with, e.g. ret("4") carries 4. The value is pasted in as it
// is, so ret("C:\\data") puts a colon inside the frame's payload.
QString ret(const QString& value)
{
    return QStringLiteral("¤RETINITEXT:") + value + QStringLiteral(":RETINITEXT¤");
}

// Builds the request for the client-specific copy: the key path is prefixed with TESTMACHINE, the
// name every store here gets from its machine-name callback.
QString specificGet(const QString& section, const QString& key)
{
    return QStringLiteral("¤GETINITEXT:TESTMACHINE\\") + section + QLatin1Char(':') + key + QStringLiteral(":GETINITEXT¤");
}

// Builds the request for the shared copy: the same frame as specificGet but with no machine name
// before the backslash.
QString sharedGet(const QString& section, const QString& key)
{
    return QStringLiteral("¤GETINITEXT:\\") + section + QLatin1Char(':') + key + QStringLiteral(":GETINITEXT¤");
}

// Answers GETINITEXT frames from a list, in order; NoAnswer stays silent.
FakeServer::Responder answersInOrder(QStringList answers)
{
    // The list sits behind a shared_ptr, so every copy of the returned std::function pops from one
    // queue and each answer is used at most once.
    auto left = std::make_shared<QStringList>(std::move(answers));
    return [left](const QString& frame) -> QString {
        // SETINITEXT frames and any frame after the list is used up get no reply and take nothing
        // from the list.
        if (!frame.startsWith(QStringLiteral("¤GETINITEXT:")) || left->isEmpty())
            return {};
        // The n-th GET gets the n-th entry. For example, with {ret(""), ret("5")} the specific
        // request is answered empty and the shared request gets 5.
        const QString answer = left->takeFirst();
        return answer == NoAnswer ? QString() : answer;
    };
}

// Sets only the reply timeout. Short limits (100, 150 ms) let time-outs happen quickly, while
// 60000 keeps the timer from ending any wait during a test.
TempSettings::Options ReplyLimit(int replyTimeoutMs)
{
    TempSettings::Options options;
    options.replyTimeoutMs = replyTimeoutMs;
    return options;
}

// The server listens and the store is connected to it.
bool Connect(TempSettings& temp, FakeServer& server)
{
    // Short-circuits, so connectTo is not tried when listen fails; connectTo's returned socket
    // pointer converts to the bool.
    return server.listen() && temp.connectTo(server);
}

// Runs the event loop until none of the keys is being asked of the server.
bool settle(SettingsStore& store, const QList<SettingKey>& keys)
{
    // waitUntil runs the event loop, which is what delivers server answers and reply time-outs. It
    // returns false if WhenSettled has not called back within 10 seconds.
    bool done = false;
    store.WhenSettled(keys, &store, [&done] { done = true; });
    return waitUntil([&done] { return done; }, 10000);
}

// The layers of a temporary store, read as they are; what a write does is
// the subclass's.
class ReadThroughRegistry : public RegistryStore {
public:
    // Keeps a reference only, so the wrapped store must outlive the wrapper; each test declares
    // the TempSettings first for this reason.
    explicit ReadThroughRegistry(RegistryStore& inner)
        : m_inner(inner)
    {
    }

    // Reads are forwarded unchanged, so a test sees exactly what the temporary layers hold.
    QString RegReadString(RegistryRoot root, const QString& subKey, const QString& valueName) override
    {
        return m_inner.RegReadString(root, subKey, valueName);
    }
    bool RegValueExists(RegistryRoot root, const QString& subKey, const QString& valueName) override
    {
        return m_inner.RegValueExists(root, subKey, valueName);
    }

protected:
    // Shared with subclasses so their write overrides can forward the writes they let through.
    RegistryStore& m_inner;
};

// The layers of a temporary store, except that the machine layer cannot
// even prepare its keys' security descriptor.
class DescriptorFailingRegistry : public ReadThroughRegistry {
public:
    DescriptorFailingRegistry(RegistryStore& inner, QString error)
        : ReadThroughRegistry(inner)
        , m_error(std::move(error))
    {
    }

    // Machine-layer writes throw the configured RegistryError, and user-layer writes reach the
    // inner store. A caller therefore sees the user value stored and the exception raised at the
    // machine step.
    bool RegWriteString(RegistryRoot root, const QString& subKey, const QString& valueName,
                        const QString& value) override
    {
        if (root == RegistryRoot::LocalMachine)
            throw RegistryError(m_error);
        return m_inner.RegWriteString(root, subKey, valueName, value);
    }

private:
    // The exact text the test expects to read back from e.what() in the caller.
    QString m_error;
};

// The layers of a temporary store whose machine layer refuses every write
// for a reason the test sets; counts the writes that reach each key.
class RefusingMachineRegistry : public ReadThroughRegistry {
public:
    using ReadThroughRegistry::ReadThroughRegistry;

    // Copied into LastRegistryError on each refused write; a test changes it to check that a new
    // reason rewrites the failure mark.
    QString reason = QStringLiteral("Access denied");
    // Counts only forwarded writes, which are those outside LocalMachine. The failure mark in the
    // user layer is counted too, under its own key.
    QHash<QString, int> writes; // subKey + "|" + valueName

    bool RegWriteString(RegistryRoot root, const QString& subKey, const QString& valueName,
                        const QString& value) override
    {
        if (root == RegistryRoot::LocalMachine) {
            // Set on this wrapper before returning false, so a refused write carries a reason, as
            // a real failed write does.
            LastRegistryError = reason;
            return false;
        }
        // Counted before forwarding, whether or not the inner write then succeeds.
        ++writes[subKey + QLatin1Char('|') + valueName];
        return m_inner.RegWriteString(root, subKey, valueName, value);
    }
};

} // namespace

// Each slot ending in _data fills rows that QtTest hands to the slot of the same name, which reads
// them with QFETCH.
class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layeredRead_data();
    void layeredRead();
    void defaultRule_data();
    void defaultRule();
    void connectionDownIsImmediate();
    void serverOnlyRead();
    void write_data();
    void write();
    void failureMarkNamesTheReason();
    void failureMarkWrittenOnlyWhenItChanges();
    void valueTheWireCannotCarryWhole_data();
    void valueTheWireCannotCarryWhole();
    void descriptorErrorReachesTheCaller_data();
    void descriptorErrorReachesTheCaller();
    void longValueRoundTrip();
    void requestsGoOutAtOnceAndAnswersMatchInOrder_data();
    void requestsGoOutAtOnceAndAnswersMatchInOrder();
    void connectionLossSettlesWhatIsAsked_data();
    void connectionLossSettlesWhatIsAsked();
    void lateAnswerIsNotTakenByTheNextRequest();
    void owedAnswersAreForgottenOnANewConnection();
    void storeGoneWithAnswersOwed();
    void readNeverRunsTheEventLoop_data();
    void readNeverRunsTheEventLoop();
    void typedReaders_data();
    void typedReaders();
};

// Each row gives the user and machine layer values, whether the store is connected, the server's
// queued answers, the value a later read must return, and the exact GET frames the server must
// see.
void TestSettingsStore::layeredRead_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("answers"); // raw server answers, in order
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("frames");

    const QString s = QStringLiteral("TESK");
    const QString k = QStringLiteral("ShowMode");
    // Expected frame order when the specific copy is empty: specific first, then shared.
    const QStringList both = {specificGet(s, k), sharedGet(s, k)};
    const QStringList specificOnly = {specificGet(s, k)};

    QTest::newRow("user value wins over machine and server")
        << "2" << "3" << true << QStringList{ret("4"), ret("5")} << "2" << QStringList{};
    QTest::newRow("user value is returned untrimmed")
        << " 2 " << "3" << true << QStringList{} << " 2 " << QStringList{};
    QTest::newRow("blank user value falls to machine")
        << "   " << "3" << true << QStringList{} << "3" << QStringList{};
    QTest::newRow("absent user value falls to machine")
        << Absent << "3" << true << QStringList{} << "3" << QStringList{};
    QTest::newRow("machine miss asks the client-specific copy")
        << Absent << Absent << true << QStringList{ret("4"), ret("5")} << "4" << specificOnly;
    QTest::newRow("blank machine value asks the server")
        << Absent << " \t " << true << QStringList{ret("4")} << "4" << specificOnly;
    QTest::newRow("empty client-specific answer sends the shared request")
        << Absent << Absent << true << QStringList{ret(""), ret("5")} << "5" << both;
    QTest::newRow("blank client-specific answer sends the shared request")
        << Absent << Absent << true << QStringList{ret("   "), ret("5")} << "5" << both;
    QTest::newRow("server value is trimmed")
        << Absent << Absent << true << QStringList{ret("  4  ")} << "4" << specificOnly;
    // The colon inside ret("C:\\data") ends the value at "C", so only the text before it is taken.
    QTest::newRow("a path answer ends at its first colon")
        << Absent << Absent << true << QStringList{ret("C:\\data")} << "C" << specificOnly;
    // Both copies empty: both requests go out and the read still ends as ERROR.
    QTest::newRow("no answer anywhere gives ERROR")
        << Absent << Absent << true << QStringList{ret(""), ret("")} << "ERROR" << both;
    QTest::newRow("silent server times out twice")
        << Absent << Absent << true << QStringList{NoAnswer, NoAnswer} << "ERROR" << both;
    // The answers carry no key: the first one after a time-out is taken as
    // the late answer it owes, never as the shared copy's.
    QTest::newRow("time-out on the client copy: the next answer counts as its late one")
        << Absent << Absent << true << QStringList{NoAnswer, ret("5")} << "ERROR" << both;
    // When not connected, the registry layers alone decide the value and no frame is sent.
    QTest::newRow("connection down reads the registry alone")
        << Absent << "3" << false << QStringList{} << "3" << QStringList{};
    QTest::newRow("connection down and nothing stored gives ERROR")
        << Absent << Absent << false << QStringList{} << "ERROR" << QStringList{};
}

void TestSettingsStore::layeredRead()
{
    QFETCH(QString, user);
    QFETCH(QString, machine);
    QFETCH(bool, connected);
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);
    QFETCH(QStringList, frames);

    // A 150 ms limit lets the silent-server rows time out twice in about 300 ms.
    TempSettings temp(ReplyLimit(150));
    // setUser returns false when the write fails, and QVERIFY then stops the row.
    if (user != Absent)
        QVERIFY(temp.setUser("TESK", "ShowMode", user));
    if (machine != Absent)
        QVERIFY(temp.setMachine("TESK", "ShowMode", machine));

    // The server listens even for unconnected rows, so an empty frames() list shows that no
    // request went out.
    FakeServer server;
    QVERIFY(server.listen());
    server.setResponder(answersInOrder(answers));
    if (connected)
        QVERIFY(temp.connectTo(server));

    // A read never waits: what the server holds is there once it has
    // answered, for the reads after that.
    const QString first = temp.settings().GetIniText("TESK", "ShowMode");
    // Rows that reach the server cannot have its answer on the first read, which returns ERROR;
    // the test then waits until the ask ends.
    if (!frames.isEmpty()) {
        QCOMPARE(first, QStringLiteral("ERROR"));
        QVERIFY(settle(temp.settings(), {{"TESK", "ShowMode"}}));
    } else {
        QCOMPARE(first, expected);
    }
    if (connected) {
        // Let anything a wrong implementation might still send arrive.
        waitUntil([] { return false; }, 30);
    }
    // Compared exactly, so an extra request, a missing one or a wrong order fails the row.
    QCOMPARE(server.frames(), frames);
    // With no responder, any new request goes unanswered, so the expected value must already be
    // held from earlier answers.
    server.setResponder({});
    QCOMPARE(temp.settings().GetIniText("TESK", "ShowMode"), expected);
}

void TestSettingsStore::defaultRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // Each row gives the stored text and the result of GetIniTextDef with default "dflt".
    QTest::newRow("absent") << Absent << "dflt";
    QTest::newRow("ERROR stored") << "ERROR" << "dflt";
    QTest::newRow("ERROR with spaces around") << " ERROR " << "dflt";
    // Only "ERROR", after trimming and in this exact case, counts as missing; "error" and "ERRORS"
    // are returned as values.
    QTest::newRow("lower-case error is a value") << "error" << "error";
    QTest::newRow("ERRORS is a value") << "ERRORS" << "ERRORS";
    QTest::newRow("stored value") << "Tahoma" << "Tahoma";
    QTest::newRow("blank counts as absent") << "  " << "dflt";
}

void TestSettingsStore::defaultRule()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);

    // Never connected, so only the registry layers take part.
    TempSettings temp;
    if (stored != Absent)
        QVERIFY(temp.setUser("TESK", "ShowFontName", stored));
    QCOMPARE(temp.settings().GetIniTextDef("TESK", "ShowFontName", "dflt"), expected);
}

void TestSettingsStore::connectionDownIsImmediate()
{
    // The default five-second limit: a read that waited for a server would
    // show in the elapsed time.
    TempSettings temp(ReplyLimit(5000));
    FakeServer server;
    QVERIFY(Connect(temp, server));
    // The socket must reach UnconnectedState before the reads, so the store sees a connection that
    // is down.
    server.dropClient();
    QVERIFY(waitUntil([&] { return temp.socket()->state() == QAbstractSocket::UnconnectedState; }));

    QElapsedTimer clock;
    clock.start();
    // Both reads return at once: ERROR, then the default "0" for the same missing key.
    QCOMPARE(temp.settings().GetIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
    QCOMPARE(temp.settings().GetIniTextDef("TESK", "ShowMode", "0"), QStringLiteral("0"));
    // The 2000 ms bound sits well under the 5000 ms reply limit, so any wait for the server would
    // fail here.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // No request is sent while the connection is down.
    QVERIFY(server.frames().isEmpty());
}

void TestSettingsStore::serverOnlyRead()
{
    TempSettings temp;
    // A user-layer value that the server-only reader must ignore.
    QVERIFY(temp.setUser("ServerSettings", "UpdateServerName", "local"));
    FakeServer server;
    QVERIFY(server.listen());
    // For the name, the specific copy is empty and the shared copy is upd01. For the port, the
    // specific copy is empty and the shared copy is " ERROR ", which trims to ERROR, so the
    // default 4001 is used.
    server.setResponder(answersInOrder({ret(""), ret("upd01"), ret(""), ret(" ERROR ")}));
    QVERIFY(temp.connectTo(server));

    // The registry layers are not consulted.
    QCOMPARE(temp.settings().GetServerIniText("ServerSettings", "UpdateServerName"), QStringLiteral("ERROR"));
    // Each key is settled before the next read, so the four frames arrive in a fixed order.
    QVERIFY(settle(temp.settings(), {{"ServerSettings", "UpdateServerName"}}));
    QCOMPARE(temp.settings().GetServerIniTextDef("ServerSettings", "UpdateServerPort", "4001"),
             QStringLiteral("4001"));
    QVERIFY(settle(temp.settings(), {{"ServerSettings", "UpdateServerPort"}}));
    QCOMPARE(server.frames(),
             (QStringList{specificGet("ServerSettings", "UpdateServerName"),
                          sharedGet("ServerSettings", "UpdateServerName"),
                          specificGet("ServerSettings", "UpdateServerPort"),
                          sharedGet("ServerSettings", "UpdateServerPort")}));
    server.setResponder({});
    // The name comes from the shared copy received earlier, not from the user layer's "local".
    QCOMPARE(temp.settings().GetServerIniText("ServerSettings", "UpdateServerName"), QStringLiteral("upd01"));
    QCOMPARE(temp.settings().GetServerIniTextDef("ServerSettings", "UpdateServerPort", "4001"),
             QStringLiteral("4001"));
}

void TestSettingsStore::write_data()
{
    // Columns: whether each registry layer accepts writes, whether the store is connected, and
    // whether a failure mark is expected in the user layer.
    QTest::addColumn<bool>("userWritable");
    QTest::addColumn<bool>("machineWritable");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("failureMark");

    QTest::newRow("both stores, connected") << true << true << true << false;
    QTest::newRow("both stores, not connected") << true << true << false << false;
    // Only an unwritable machine layer with a writable user layer leaves a mark.
    QTest::newRow("machine store unwritable") << true << false << true << true;
    QTest::newRow("machine store unwritable, not connected") << true << false << false << true;
    // No mark is expected, because the mark is read from the user layer, which cannot be written
    // here.
    QTest::newRow("both stores unwritable, connected") << false << false << true << false;
    QTest::newRow("user store unwritable") << false << true << true << false;
}

void TestSettingsStore::write()
{
    QFETCH(bool, userWritable);
    QFETCH(bool, machineWritable);
    QFETCH(bool, connected);
    QFETCH(bool, failureMark);

    TempSettings::Options options;
    options.userWritable = userWritable;
    options.machineWritable = machineWritable;
    TempSettings temp(options);
    FakeServer server;
    QVERIFY(server.listen());
    if (connected)
        QVERIFY(temp.connectTo(server));

    // The trailing space is part of the value and must survive in both layers and in the frames.
    temp.settings().SetIniText("TESK", "CallPrefix", "Dr ");

    QCOMPARE(temp.user("TESK", "CallPrefix"), userWritable ? QStringLiteral("Dr ") : QString());
    QCOMPARE(temp.machine("TESK", "CallPrefix"), machineWritable ? QStringLiteral("Dr ") : QString());

    // The mark is read from the current-user root under a fixed key. An empty result means no mark
    // was written.
    const QString mark = temp.registry().RegReadString(
        RegistryRoot::CurrentUser, "SOFTWARE\\Norvalis\\ERROR_WRITING_TO_LOCAL_MACHINE", "ErrorMsg");
    QCOMPARE(!mark.isEmpty(), failureMark);
    if (failureMark)
        QCOMPARE(mark, temp.registry().LastRegistryError);

    if (connected) {
        // Two SET frames, specific then shared, go out whatever happened in the registry layers.
        QVERIFY(server.waitForFrames(2));
        QCOMPARE(server.frames(),
                 (QStringList{QStringLiteral("¤SETINITEXT:TESTMACHINE\\TESK:CallPrefix:Dr :SETINITEXT¤"),
                              QStringLiteral("¤SETINITEXT:TESK:CallPrefix:Dr :SETINITEXT¤")}));
    }
    // Writes do not wait for anything.
    QVERIFY(!temp.settings().IsWaitingForServer());
}

void TestSettingsStore::failureMarkNamesTheReason()
{
    TempSettings::Options options;
    // With the machine layer unwritable, its write fails with a reason that names the machine file
    // path and "Not a directory".
    options.machineWritable = false;
    TempSettings temp(options);
    QVERIFY(!temp.setMachine("TESK", "ShowMode", "1"));
    const QString reason = temp.registry().LastRegistryError;
    QVERIFY2(reason.contains(QStringLiteral("Not a directory")), qPrintable(reason));
    QVERIFY2(reason.contains(temp.registry().filePath(RegistryRoot::LocalMachine)), qPrintable(reason));
    // A failed write never shows up as stored.
    QCOMPARE(temp.machine("TESK", "ShowMode"), QString());
    // With the machine layer empty and no connection, the read falls through to ERROR.
    QCOMPARE(temp.settings().GetIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
}

void TestSettingsStore::failureMarkWrittenOnlyWhenItChanges()
{
    TempSettings temp;
    // The store is built straight over the wrapper, so its writes pass through the counting and
    // refusing override.
    RefusingMachineRegistry registry(temp.registry());
    SettingsStore store(registry, [] { return QStringLiteral("TESTMACHINE"); });
    // The same settings subkey as temp, so the key paths match temp.keyPath and the temporary
    // layers.
    store.setSettingsSubKey(temp.settings().settingsSubKey());
    // The failure mark's entry in the writes hash uses the same "subKey|valueName" form the
    // wrapper counts under.
    const QString mark = MachineWriteFailureKey() + QLatin1Char('|') + MachineWriteFailureValueName();
    const QString value = temp.keyPath("TESK") + QStringLiteral("|CallPrefix");

    // Three writes, each refused with the same reason: the user value is written three times, but
    // the unchanged mark only once.
    for (int i = 0; i < 3; ++i)
        store.SetIniText("TESK", "CallPrefix", QStringLiteral("Dr %1").arg(i));
    QCOMPARE(registry.writes.value(value), 3);
    QCOMPARE(registry.writes.value(mark), 1);
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::CurrentUser, MachineWriteFailureKey(),
                                           MachineWriteFailureValueName()),
             QStringLiteral("Access denied"));
    // The reason the last write failed for, as before.
    QCOMPARE(registry.LastRegistryError, QStringLiteral("Access denied"));

    // A new reason changes the mark's text, so across the next two writes it is written once more,
    // bringing the count to 2.
    registry.reason = QStringLiteral("Read-only file system");
    store.SetIniText("TESK", "CallPrefix", QStringLiteral("Dr 3"));
    store.SetIniText("TESK", "CallPrefix", QStringLiteral("Dr 4"));
    QCOMPARE(registry.writes.value(mark), 2);
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::CurrentUser, MachineWriteFailureKey(),
                                           MachineWriteFailureValueName()),
             QStringLiteral("Read-only file system"));
    // The user layer still receives every write, the last one included.
    QCOMPARE(temp.user("TESK", "CallPrefix"), QStringLiteral("Dr 4"));
}

void TestSettingsStore::valueTheWireCannotCarryWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sent");

    // Values with a colon, with the frame character, or with characters the wire does not carry
    // are kept out of the frames.
    QTest::newRow("colon in a call prefix") << QStringLiteral("Kallad: ") << false;
    QTest::newRow("server name with a port") << QStringLiteral("host:4000") << false;
    QTest::newRow("IPv6 literal") << QStringLiteral("fe80::1") << false;
    QTest::newRow("frame character") << QStringLiteral("Dr \u00A4 ") << false;
    QTest::newRow("outside the code page") << QStringLiteral("V\u00E4ntrum \u2192 A") << false;
    QTest::newRow("outside the code page, a surrogate pair") << QStringLiteral("Rum \U0001F600") << false;
    QTest::newRow("plain") << QStringLiteral("Dr ") << true;
    // The rows mark the boundary: Å, €, ? and ö go out, while → and a surrogate pair do not.
    QTest::newRow("Swedish letters, euro sign and question mark")
        << QStringLiteral("\u00C5sa \u20AC? \u00F6") << true;
    // An empty value is still sent, as an empty field.
    QTest::newRow("empty") << QString() << true;
}

void TestSettingsStore::valueTheWireCannotCarryWhole()
{
    QFETCH(QString, value);
    QFETCH(bool, sent);

    TempSettings temp;
    FakeServer server;
    QVERIFY(Connect(temp, server));

    // ignoreMessage also requires that the warning is emitted: a skipped value must log a warning
    // that names TESK/CallPrefix.
    if (!sent)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not sent to the server.*TESK/CallPrefix")));
    temp.settings().SetIniText("TESK", "CallPrefix", value);
    // A value that goes out in any case marks where the first write's frames
    // would have been.
    temp.settings().SetIniText("TESK", "ConfirmPrefix", QStringLiteral("ok"));

    // The registry layers get the value whole, whether or not it is sent.
    QCOMPARE(temp.user("TESK", "CallPrefix"), value);
    QCOMPARE(temp.machine("TESK", "CallPrefix"), value);
    QStringList expected;
    if (sent)
        expected << QStringLiteral("\u00A4SETINITEXT:TESTMACHINE\\TESK:CallPrefix:") + value + QStringLiteral(":SETINITEXT\u00A4")
                 << QStringLiteral("\u00A4SETINITEXT:TESK:CallPrefix:") + value + QStringLiteral(":SETINITEXT\u00A4");
    expected << QStringLiteral("\u00A4SETINITEXT:TESTMACHINE\\TESK:ConfirmPrefix:ok:SETINITEXT\u00A4")
             << QStringLiteral("\u00A4SETINITEXT:TESK:ConfirmPrefix:ok:SETINITEXT\u00A4");
    // Waits for the total number of frames; the exact compare then shows that a skipped write left
    // no frames before ConfirmPrefix's.
    QVERIFY(server.waitForFrames(int(expected.size())));
    QCOMPARE(server.frames(), expected);
}

void TestSettingsStore::descriptorErrorReachesTheCaller_data()
{
    // One row for each error builder; the expected error is the text each one returns.
    QTest::addColumn<QString>("error");
    QTest::newRow("initialising") << SecurityDescriptorInitError(87);
    QTest::newRow("access list") << SecurityDescriptorDaclError(5);
}

// The one registry failure a writer sees: after the user layer, before the
// failure mark and before anything goes to the server.
void TestSettingsStore::descriptorErrorReachesTheCaller()
{
    QFETCH(QString, error);
    TempSettings temp;
    FakeServer server;
    QVERIFY(server.listen());
    // A raw socket rather than TempSettings' own connection, so bytesToWrite shows directly
    // whether anything was queued.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(5000));
    DescriptorFailingRegistry registry(temp.registry(), error);
    SettingsStore store(registry, [] { return QStringLiteral("TESTMACHINE"); });
    store.setSettingsSubKey(temp.settings().settingsSubKey());
    // The store writes frames to this socket, so any frame written before the throw would show in
    // bytesToWrite.
    store.SetActiveClientSocket(&socket);

    QString thrown;
    try {
        // The RegistryError thrown by the machine-layer write leaves SetIniText uncaught.
        store.SetIniText("TESK", "CallPrefix", "Dr ");
    } catch (const RegistryError& e) {
        thrown = QString::fromUtf8(e.what());
    }
    QCOMPARE(thrown, error);
    // The user layer was written before the machine step threw.
    QCOMPARE(temp.user("TESK", "CallPrefix"), QStringLiteral("Dr "));
    // No failure mark: the exception ends the write before the mark would be written.
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::CurrentUser, MachineWriteFailureKey(),
                                           MachineWriteFailureValueName()),
             QString());
    // Nothing was handed to the socket.
    QCOMPARE(socket.bytesToWrite(), 0);
}

void TestSettingsStore::longValueRoundTrip()
{
    TempSettings temp;
    QString value;
    // 600 characters cycling through a to z.
    for (int i = 0; i < 600; ++i)
        value += QChar(u'a' + i % 26);
    temp.settings().SetIniText("TESK", "CallPrefix", value);

    // Read back through the same store, with no server involved.
    QCOMPARE(temp.settings().GetIniText("TESK", "CallPrefix"), value);

    // Another run of the program, on the same folders.
    IniRegistryStore fresh(temp.userFolder(), temp.machineFolder());
    // A second store over a fresh registry object with no connection, so the value can only come
    // from the files on disk.
    SettingsStore again(fresh, [] { return QStringLiteral("TESTMACHINE"); });
    again.setSettingsSubKey(temp.settings().settingsSubKey());
    QCOMPARE(again.GetIniText("TESK", "CallPrefix"), value);
}

void TestSettingsStore::requestsGoOutAtOnceAndAnswersMatchInOrder_data()
{
    QTest::addColumn<bool>("firstAnswered");
    QTest::newRow("both answered") << true;
    QTest::newRow("first times out, its late answer is dropped") << false;
}

void TestSettingsStore::requestsGoOutAtOnceAndAnswersMatchInOrder()
{
    QFETCH(bool, firstAnswered);

    // 5000 ms keeps the answered case from timing out, while 100 ms lets both specific requests
    // run out before any answer is sent.
    TempSettings temp(ReplyLimit(firstAnswered ? 5000 : 100));
    FakeServer server;
    QVERIFY(Connect(temp, server));
    SettingsStore& store = temp.settings();

    // Both reads return at once; neither waits for the other's answer.
    QCOMPARE(store.GetServerIniText("TESK", "First"), QStringLiteral("ERROR"));
    QCOMPARE(store.GetServerIniText("TESK", "Second"), QStringLiteral("ERROR"));
    // Both frames arrive before any answer, so the second request does not wait behind the first.
    QVERIFY(server.waitForFrames(2));
    QCOMPARE(server.frames(), (QStringList{specificGet("TESK", "First"), specificGet("TESK", "Second")}));
    if (!firstAnswered) {
        // Both run out; the shared copies are asked next and answered.
        QVERIFY(server.waitForFrames(4));
        // After the time-outs, each key's shared request goes out in the same order as the
        // specific ones.
        QCOMPARE(server.frames().mid(2), (QStringList{sharedGet("TESK", "First"), sharedGet("TESK", "Second")}));
        // The late answers of the first two requests, then the fresh ones.
        server.send(ret("late-first") + ret("late-second") + ret("first-value") + ret("second-value"));
    } else {
        // Both answers come in one send, and the store matches them to First and Second by order
        // alone.
        server.send(ret("first-value") + ret("second-value"));
    }
    // Both keys must be settled before the values can be read.
    QVERIFY(settle(store, {{"TESK", "First"}, {"TESK", "Second"}}));
    QCOMPARE(store.GetServerIniText("TESK", "First"), QStringLiteral("first-value"));
    QCOMPARE(store.GetServerIniText("TESK", "Second"), QStringLiteral("second-value"));
}

void TestSettingsStore::connectionLossSettlesWhatIsAsked_data()
{
    QTest::addColumn<bool>("deleteSocket");
    QTest::newRow("server drops the connection") << false;
    QTest::newRow("socket object deleted") << true;
}

void TestSettingsStore::connectionLossSettlesWhatIsAsked()
{
    QFETCH(bool, deleteSocket);

    // With the reply limit at 60 seconds, only the loss of the connection can settle the ask
    // within waitUntil's time.
    TempSettings temp(ReplyLimit(60000)); // only the loss can end the ask in time
    FakeServer server;
    QVERIFY(server.listen());
    QTcpSocket* socket = temp.connectTo(server);
    QVERIFY(socket);

    QCOMPARE(temp.settings().GetIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
    // The specific request is on the wire before the connection is lost.
    QVERIFY(server.waitForFrames(1));
    bool settled = false;
    // Registered before the loss, so the callback must come from the loss and not from an answer.
    temp.settings().WhenSettled({{"TESK", "ShowMode"}}, &temp.settings(), [&settled] { settled = true; });
    if (deleteSocket)
        temp.deleteSocket();
    else
        server.dropClient();
    // Settled without any answer, since the server never replies.
    QVERIFY(waitUntil([&] { return settled; }));
    // This only runs the event loop briefly, so that any shared request sent after the loss would
    // arrive.
    waitUntil([] { return false; }, 30);
    QCOMPARE(server.frames().size(), 1); // no shared request on a lost connection
    // The loss leaves the key with no value, so the read stays ERROR.
    QCOMPARE(temp.settings().GetIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
    // When the socket object is destroyed, the store no longer keeps it as its active socket.
    if (deleteSocket)
        QCOMPARE(temp.settings().ActiveClientSocket(), nullptr);
}

void TestSettingsStore::lateAnswerIsNotTakenByTheNextRequest()
{
    // A 100 ms limit lets both of A's requests time out quickly.
    TempSettings temp(ReplyLimit(100));
    FakeServer server;
    QVERIFY(Connect(temp, server));
    // Silent for A (both copies); B's request then finds A's two late
    // answers in front of its own.
    server.setResponder([](const QString& frame) -> QString {
        // Replies only to B's first frame, with three answers: two for A's unanswered requests,
        // then B's own.
        if (frame.contains(QStringLiteral(":B:")))
            return ret("stale-A") + ret("stale-A-shared") + ret("fresh");
        return {};
    });

    QCOMPARE(temp.settings().GetServerIniText("TESK", "A"), QStringLiteral("ERROR"));
    // Both of A's requests time out, leaving two answers owed.
    QVERIFY(settle(temp.settings(), {{"TESK", "A"}}));
    QCOMPARE(temp.settings().GetServerIniText("TESK", "B"), QStringLiteral("ERROR"));
    QVERIFY(settle(temp.settings(), {{"TESK", "B"}}));
    server.setResponder({});
    // The store skips the two answers owed to A and takes the third as B's.
    QCOMPARE(temp.settings().GetServerIniText("TESK", "B"), QStringLiteral("fresh"));
}

void TestSettingsStore::owedAnswersAreForgottenOnANewConnection()
{
    TempSettings temp(ReplyLimit(100));
    FakeServer server;
    QVERIFY(Connect(temp, server));
    QCOMPARE(temp.settings().GetServerIniText("TESK", "A"), QStringLiteral("ERROR"));
    QVERIFY(settle(temp.settings(), {{"TESK", "A"}})); // two answers owed

    // A new connection owes nothing: its first answer is its first request's.
    server.setResponder([](const QString& frame) -> QString {
        return frame.contains(QStringLiteral(":B:")) ? ret("b-value") : QString();
    });
    // A fresh connection becomes the store's socket in place of the old one.
    QVERIFY(temp.connectTo(server));
    QCOMPARE(temp.settings().GetServerIniText("TESK", "B"), QStringLiteral("ERROR"));
    QVERIFY(settle(temp.settings(), {{"TESK", "B"}}));
    server.setResponder({});
    // B gets its value, so nothing was skipped on the new connection on account of A's owed
    // answers.
    QCOMPARE(temp.settings().GetServerIniText("TESK", "B"), QStringLiteral("b-value"));
}

void TestSettingsStore::storeGoneWithAnswersOwed()
{
    TempSettings temp;
    FakeServer server;
    QVERIFY(server.listen());
    QTcpSocket* socket = temp.connectTo(server, false);
    QVERIFY(socket);

    // A separate store on the heap, with its socket set by hand, so it can be deleted while the
    // socket lives on.
    auto* store = new SettingsStore(temp.registry(), [] { return QStringLiteral("TESTMACHINE"); });
    // A long limit, so the request is still owed when the store is deleted.
    store->setReplyTimeout(60000);
    store->SetActiveClientSocket(socket);
    QCOMPARE(store->GetServerIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
    QVERIFY(server.waitForFrames(1));
    // Deleted with one answer owed and the socket still connected.
    delete store;
    // The socket and its signals outlive the store.
    server.send(ret("late"));
    server.dropClient();
    // The test passes once the socket reaches UnconnectedState after the late answer and the
    // disconnect have come in with the store gone.
    QVERIFY(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
}

void TestSettingsStore::readNeverRunsTheEventLoop_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("layered read") << "GetIniText";
    QTest::newRow("layered read with default") << "GetIniTextDef";
    QTest::newRow("server copies alone") << "GetServerIniText";
    QTest::newRow("typed reader") << "ReadBool";
}

void TestSettingsStore::readNeverRunsTheEventLoop()
{
    QFETCH(QString, reader);

    // A 60-second limit, so only a dropped connection could end a wait within the test.
    TempSettings temp(ReplyLimit(60000));
    FakeServer server;
    QVERIFY(Connect(temp, server));

    // Queued before the read: it runs only if the read runs the event loop,
    // and then ends any wait for the server at once.
    bool loopRan = false;
    // A zero-delay timer runs only when control returns to the event loop.
    QTimer::singleShot(0, &server, [&] {
        loopRan = true;
        // If it ever runs, dropping the client would end any wait for the server at once.
        server.dropClient();
    });
    SettingsStore& store = temp.settings();
    if (reader == QLatin1String("GetIniText"))
        QCOMPARE(store.GetIniText("TESK", "ShowMode"), QStringLiteral("ERROR"));
    else if (reader == QLatin1String("GetIniTextDef"))
        QCOMPARE(store.GetIniTextDef("TESK", "ShowMode", "7"), QStringLiteral("7"));
    else if (reader == QLatin1String("GetServerIniText"))
        QCOMPARE(store.GetServerIniText("ServerSettings", "UpdateServerName"), QStringLiteral("ERROR"));
    else
        QCOMPARE(store.ReadBool("TESK", "ShowBalloonInfo", true), true);
    // The timer never fired, so the read returned without running the event loop.
    QVERIFY(!loopRan);
    // The read returned at once but still asked the server.
    QVERIFY(store.IsWaitingForServer()); // asked all the same, in the background
}

void TestSettingsStore::typedReaders_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("boolValue");
    QTest::addColumn<int>("intValue");

    // Defaults: true and 7.
    QTest::newRow("absent") << Absent << true << 7;
    // "-1" reads as true and as the integer -1.
    QTest::newRow("check box true") << "-1" << true << -1;
    QTest::newRow("zero") << "0" << false << 0;
    // The word false, in any case, gives false. It is not a number, so ReadInt falls back to 7.
    QTest::newRow("False word") << "fALSE" << false << 7;
    QTest::newRow("True word") << "TRUE" << true << 7;
    // With a default of true, these rows cannot tell a parsed true from the default.
    QTest::newRow("other text") << "ja" << true << 7;
    // A stored ERROR behaves like an absent key, so both readers return their defaults.
    QTest::newRow("ERROR stored") << "ERROR" << true << 7;
    // Blanks around a number are trimmed before it is read as 12.
    QTest::newRow("number with blanks") << " 12 " << true << 12;
}

void TestSettingsStore::typedReaders()
{
    QFETCH(QString, stored);
    QFETCH(bool, boolValue);
    QFETCH(int, intValue);

    TempSettings temp;
    if (stored != Absent)
        QVERIFY(temp.setUser("TESK", "Value", stored));
    QCOMPARE(temp.settings().ReadBool("TESK", "Value", true), boolValue);
    QCOMPARE(temp.settings().ReadInt("TESK", "Value", 7), intValue);
}

// Runs the tests under a QCoreApplication with no GUI, which provides the event loop the sockets
// and timers need.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settingsstore.moc"
