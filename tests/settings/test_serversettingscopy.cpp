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

QTEST_GUILESS_MAIN(TestServerSettingsCopy)
#include "test_serversettingscopy.moc"
