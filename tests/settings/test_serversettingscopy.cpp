#include "FakeServer.h"
#include "TempSettings.h"

#include "common/ServerSettingsCopy.h"
#include "common/SettingsStore.h"

#include <QtTest>

#include <memory>

using namespace tesk;
using namespace tesk::test;

namespace {

const QString TESK = QStringLiteral("TESK");

QString ret(const QString& value)
{
    return QStringLiteral("¤RETINITEXT:") + value + QStringLiteral(":RETINITEXT¤");
}

QString key(int i)
{
    return QStringLiteral("Key%1").arg(i);
}

// A settings store on a fake server whose copies measure their limits on a
// clock the test moves: nothing here depends on how fast the machine is.
struct Rig {
    explicit Rig(int limitMs)
    {
        temp.settings().setReplyTimeout(limitMs);
        temp.settings().setClock([this] { return now; });
        server.listen();
    }

    bool connect() { return temp.connectTo(server) != nullptr; }
    ServerSettingsCopy& copy() { return *temp.settings().serverCopy(); }
    int asked() const { return int(server.frames().filter(QStringLiteral("GETINITEXT")).size()); }
    // Everything the store has sent so far has arrived once a frame sent
    // after it has.
    bool flush()
    {
        static int marks = 0;
        const QString mark = QStringLiteral("Mark%1").arg(++marks);
        temp.settings().SetIniText(QStringLiteral("Test"), mark, QStringLiteral("x"));
        return server.waitForReceived(mark);
    }
    // The clock moved past every limit; the copy notices at its next timer.
    bool expireAll(const QList<SettingKey>& keys)
    {
        now += 1000000;
        return waitUntil([&] { return !copy().anyPending(keys); });
    }

    qint64 now = 1000;
    TempSettings temp;
    FakeServer server;
};

// Counts the warnings whose text contains `needle` while it lives.
class WarningCounter {
public:
    explicit WarningCounter(QString needle)
    {
        s_needle = std::move(needle);
        s_count = 0;
        s_previous = qInstallMessageHandler(&WarningCounter::handle);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && text.contains(s_needle))
            ++s_count;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QString s_needle;
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestServerSettingsCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aServerAnsweringInTurnIsNotCutOff_data();
    void aServerAnsweringInTurnIsNotCutOff();
    void owedAnswersAreCapped_data();
    void owedAnswersAreCapped();
    void anAnswerNotYetReadIsNotAskedAgain_data();
    void anAnswerNotYetReadIsNotAskedAgain();
    void aWaiterWaitsOnlyForTheAsksOutWhenItCame_data();
    void aWaiterWaitsOnlyForTheAsksOutWhenItCame();
};

void TestServerSettingsCopy::aServerAnsweringInTurnIsNotCutOff_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("gaps");     // ms before each answer, one request after the other
    QTest::addColumn<QStringList>("expected"); // what each key reads afterwards

    QTest::newRow("three keys, an answer every 200 ms, limit 300")
        << 300 << QList<int>{200, 200, 200} << QStringList{"v0", "v1", "v2"};
    QTest::newRow("six keys, an answer every 290 ms, limit 300")
        << 300 << QList<int>{290, 290, 290, 290, 290, 290} << QStringList{"v0", "v1", "v2", "v3", "v4", "v5"};
    // Silent for longer than the limit: everything owed is given up at
    // once, and the answers still owed are dropped when they come.
    QTest::newRow("a pause longer than the limit gives up what is owed")
        << 300 << QList<int>{200, 400, 0} << QStringList{"v0", "ERROR", "ERROR"};
}

// Requests go out together; the server answers them in turn, each a little
// under the limit after the one before. Measured from each request's own
// send, the later ones would run out behind the earlier ones' answers.
void TestServerSettingsCopy::aServerAnsweringInTurnIsNotCutOff()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, gaps);
    QFETCH(QStringList, expected);

    Rig rig(limit);
    QVERIFY(rig.connect());
    SettingsStore& store = rig.temp.settings();
    for (int i = 0; i < gaps.size(); ++i)
        QCOMPARE(store.GetServerIniText(TESK, key(i)), QStringLiteral("ERROR"));
    QVERIFY(rig.server.waitForFrames(int(gaps.size())));

    for (int i = 0; i < gaps.size(); ++i) {
        rig.now += gaps[i];
        const int before = rig.copy().owedAnswers();
        rig.server.send(ret(QStringLiteral("v%1").arg(i)));
        QVERIFY(waitUntil([&] { return rig.copy().owedAnswers() != before; }));
    }
    QList<SettingKey> keys;
    for (int i = 0; i < gaps.size(); ++i)
        keys.append({TESK, key(i)});
    QVERIFY(rig.expireAll(keys));
    QVERIFY(rig.flush());
    rig.server.setResponder({});
    for (int i = 0; i < gaps.size(); ++i)
        QCOMPARE(store.GetServerIniText(TESK, key(i)), expected[i]);
}

void TestServerSettingsCopy::owedAnswersAreCapped_data()
{
    QTest::addColumn<bool>("reconnect"); // else the server catches up
    QTest::newRow("a new connection asks again") << true;
    QTest::newRow("the server catching up asks again") << false;
}

// A server that never answers: the answers owed stop growing at the cap,
// the reads go on at once with what is known, and this is logged once.
void TestServerSettingsCopy::owedAnswersAreCapped()
{
    QFETCH(bool, reconnect);

    Rig rig(100);
    rig.temp.setUser(TESK, QStringLiteral("Local"), QStringLiteral("here"));
    QVERIFY(rig.connect());
    SettingsStore& store = rig.temp.settings();
    const int cap = ServerSettingsCopy::MaxOwedAnswers;
    WarningCounter warnings(QStringLiteral("no more are asked"));

    for (int i = 0; i < cap + 20; ++i)
        QCOMPARE(store.GetIniTextDef(TESK, key(i), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QVERIFY(rig.flush());
    QCOMPARE(rig.asked(), cap);
    QCOMPARE(rig.copy().owedAnswers(), cap);
    QVERIFY(!rig.copy().isAsking());

    // Every limit runs out; the shared copies would be next, but nothing more
    // is sent while so much is owed.
    rig.now += 1000;
    QVERIFY(waitUntil([&] { return !rig.copy().anyPending({{TESK, key(0)}, {TESK, key(cap - 1)}}); }));
    for (int i = 0; i < cap + 20; ++i)
        QCOMPARE(store.GetIniTextDef(TESK, key(i), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QCOMPARE(store.GetIniText(TESK, QStringLiteral("Local")), QStringLiteral("here"));
    QVERIFY(rig.flush());
    QCOMPARE(rig.asked(), cap);
    QCOMPARE(rig.copy().owedAnswers(), cap);
    QCOMPARE(warnings.count(), 1);

    if (reconnect) {
        QVERIFY(rig.connect());
    } else {
        QString late;
        for (int i = 0; i < cap; ++i)
            late += ret(QStringLiteral("late"));
        rig.server.send(late);
        QVERIFY(waitUntil([&] { return rig.copy().owedAnswers() == 0; }));
    }
    QVERIFY(rig.copy().isAsking());
    rig.server.setResponder([](const QString& frame) { return frame.contains(QStringLiteral("GETINITEXT")) ? ret("v") : QString(); });
    const int before = rig.asked();
    QCOMPARE(store.GetIniTextDef(TESK, key(0), QStringLiteral("dflt")), QStringLiteral("dflt"));
    QVERIFY(waitUntil([&] { return !rig.copy().isPending({TESK, key(0)}); }));
    QCOMPARE(rig.asked(), before + 1);
    QCOMPARE(store.GetIniTextDef(TESK, key(0), QStringLiteral("dflt")), QStringLiteral("v"));
}

void TestServerSettingsCopy::anAnswerNotYetReadIsNotAskedAgain_data()
{
    QTest::addColumn<int>("waited");   // ms between the answer and the first read
    QTest::addColumn<QList<int>>("asked"); // requests sent after the fetch, the first read, the second read

    QTest::newRow("read at once: the fetch's answer is taken") << 0 << QList<int>{1, 1, 2};
    QTest::newRow("read within the limit") << 300 << QList<int>{1, 1, 2};
    // ... and the answer to that is taken by the read after it.
    QTest::newRow("read after the limit: asked again") << 301 << QList<int>{1, 2, 2};
}

// A key fetched ahead (at connection, or by a page's first fill) and read
// right after its answer came is not asked for a second time; the read
// after that asks again, so a value changed centrally still reaches the
// next reads.
void TestServerSettingsCopy::anAnswerNotYetReadIsNotAskedAgain()
{
    QFETCH(int, waited);
    QFETCH(QList<int>, asked);

    Rig rig(300);
    QVERIFY(rig.connect());
    rig.server.setResponder([](const QString& frame) { return frame.contains(QStringLiteral("GETINITEXT")) ? ret("2") : QString(); });
    SettingsStore& store = rig.temp.settings();
    const SettingKey showMode{TESK, QStringLiteral("ShowMode")};

    store.Prefetch(showMode);
    QVERIFY(waitUntil([&] { return !rig.copy().isPending(showMode); }));
    QVERIFY(rig.flush());
    QCOMPARE(rig.asked(), asked[0]);

    rig.now += waited;
    QCOMPARE(store.GetIniText(TESK, QStringLiteral("ShowMode")), QStringLiteral("2"));
    QVERIFY(waitUntil([&] { return !rig.copy().isPending(showMode); }));
    QVERIFY(rig.flush());
    QCOMPARE(rig.asked(), asked[1]);

    QCOMPARE(store.GetIniText(TESK, QStringLiteral("ShowMode")), QStringLiteral("2"));
    QVERIFY(waitUntil([&] { return !rig.copy().isPending(showMode); }));
    QVERIFY(rig.flush());
    QCOMPARE(rig.asked(), asked[2]);
}

void TestServerSettingsCopy::aWaiterWaitsOnlyForTheAsksOutWhenItCame_data()
{
    QTest::addColumn<QStringList>("asked");    // keys asked before the waiter comes
    QTest::addColumn<QStringList>("waited");   // the waiter's keys
    // After the waiter has come, in turn:
    //   "answer:V"        the server answers its oldest request with V
    //   "answer:V:again"  ... and the key is asked again from within that
    //                     answer's `settled`, before any waiter has run
    //   "again:K"         the key is read until it is being asked again
    //   "waiting"         the waiter has not been called
    //   "called"          the waiter has been called
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("values"); // "K=V" once everything is answered

    QTest::newRow("asked again between its answer and the waiter")
        << QStringList{"A"} << QStringList{"A"}
        << QStringList{"waiting", "answer:v1:again", "called", "answer:v2"} << QStringList{"A=v2"};
    QTest::newRow("asked again while another key is still owed")
        << QStringList{"A", "B"} << QStringList{"A", "B"}
        << QStringList{"answer:v1", "waiting", "again:A", "waiting", "answer:v2", "called", "answer:v3"}
        << QStringList{"A=v3", "B=v2"};
    QTest::newRow("nothing owed when it came, asked right after")
        << QStringList{} << QStringList{"A"} << QStringList{"again:A", "called", "answer:v1"} << QStringList{"A=v1"};
    QTest::newRow("a key not waited for is asked meanwhile")
        << QStringList{"A"} << QStringList{"A"}
        << QStringList{"again:B", "waiting", "answer:v1", "called", "answer:v2"} << QStringList{"A=v1", "B=v2"};
    // The shared copy asked after a blank answer is the same ask going on.
    QTest::newRow("a blank answer goes on to the shared copy")
        << QStringList{"A"} << QStringList{"A"} << QStringList{"answer:", "waiting", "answer:s1", "called"}
        << QStringList{"A=s1"};
}

// The announcement keys are read at every list and asked again at every
// other read: with lists coming faster than a slow server answers, such a
// key is nearly always being asked. A waiter (the handshake's settled
// settings, a dialog page's "Spara") waits for what was out when it came,
// never for the asks that follow, and those asks' answers still count.
void TestServerSettingsCopy::aWaiterWaitsOnlyForTheAsksOutWhenItCame()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, waited);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, values);

    Rig rig(300);
    QVERIFY(rig.connect());
    ServerSettingsCopy& copy = rig.copy();
    const auto setting = [](const QString& name) { return SettingKey{TESK, QStringLiteral("Key") + name}; };
    // A read asks unless it takes an answer not read yet; the next one asks.
    const auto askAgain = [&copy](const SettingKey& key) {
        for (int i = 0; i < 2 && !copy.isPending(key); ++i)
            copy.read(key);
        return copy.isPending(key);
    };

    for (const QString& name : asked)
        copy.request(setting(name));
    QList<SettingKey> keys;
    for (const QString& name : waited)
        keys.append(setting(name));
    int called = 0;
    copy.whenSettled(keys, &copy, [&called] { ++called; });

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts[0] == QLatin1String("answer")) {
            QVERIFY(rig.flush()); // the request has reached the server
            bool askedAgain = false;
            QMetaObject::Connection reask;
            if (parts.value(2) == QLatin1String("again")) {
                reask = connect(&copy, &ServerSettingsCopy::settled, &copy,
                                [&](const SettingKey& key) { askedAgain = askAgain(key); });
            }
            const int owed = copy.owedAnswers();
            const int sent = rig.asked();
            rig.server.send(ret(parts[1]));
            QVERIFY(waitUntil([&] { return copy.owedAnswers() < owed || rig.asked() > sent; }));
            disconnect(reask);
            if (reask)
                QVERIFY2(askedAgain, qPrintable(step));
        } else if (parts[0] == QLatin1String("again")) {
            QVERIFY2(askAgain(setting(parts[1])), qPrintable(step));
        } else if (parts[0] == QLatin1String("waiting")) {
            QVERIFY(rig.flush()); // anything queued has run
            QCOMPARE(called, 0);
        } else {
            QCOMPARE(parts[0], QStringLiteral("called"));
            QVERIFY2(waitUntil([&called] { return called > 0; }), qPrintable(step));
        }
    }
    QVERIFY(waitUntil([&copy] { return copy.owedAnswers() == 0; }));
    QVERIFY(rig.flush());
    QCOMPARE(called, 1);
    for (const QString& expected : values) {
        const QStringList kv = expected.split(QLatin1Char('='));
        QCOMPARE(copy.value(setting(kv[0])).value_or(QStringLiteral("<none>")), kv[1]);
    }
}

QTEST_GUILESS_MAIN(TestServerSettingsCopy)
#include "test_serversettingscopy.moc"
