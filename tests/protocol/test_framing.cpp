/*
 * Tests the ¤COMMAND:fields:COMMAND¤ framing used for messages. ComposeFrame and the tag helpers
 * build frames. FindFrame finds the first frame of one command and splits its cut at every colon,
 * and RemoveFrame deletes that frame from the text. RunMessagePasses calls an ordered list of
 * handlers over one message in repeated passes and returns how many passes handled a frame. The
 * rows pin down edge cases: empty payloads, stray or missing tags, nested separators, and the
 * order in which handlers see the text.
 */
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QTest>

using namespace tesk;

class TestFraming : public QObject {
    Q_OBJECT
private slots:
    void compose_data();
    void compose();
    void findCutRemove_data();
    void findCutRemove();
    void passes_data();
    void passes();
};

void TestFraming::compose_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("frame");
    // Fields are joined by colons between the opening and closing tags.
    QTest::newRow("two fields") << cmd::GETSERVERVERSION << QStringList{"KLIENT1", "1"}
                                << QStringLiteral("¤GETSERVERVERSION:KLIENT1:1:GETSERVERVERSION¤");
    QTest::newRow("one field") << cmd::RETKLINIKNAMN << QStringList{"Vårdcentralen Åby"}
                               << QStringLiteral("¤RETKLINIKNAMN:Vårdcentralen Åby:RETKLINIKNAMN¤");
    // Each empty field keeps its colon, so the field count survives the round trip.
    QTest::newRow("empty fields kept") << cmd::REGISTERUPATEMACHINE << QStringList{"A", "1", "", "0", "", ""}
                                       << QStringLiteral("¤REGISTERUPATEMACHINE:A:1::0:::REGISTERUPATEMACHINE¤");
    // With no fields, the opening and closing colons still both appear, leaving "::".
    QTest::newRow("no fields") << cmd::COMING << QStringList{} << QStringLiteral("¤COMING::COMING¤");
}

void TestFraming::compose()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    QFETCH(QString, frame);
    QCOMPARE(ComposeFrame(command, fields), frame);
    QCOMPARE(OpeningTag(command), QStringLiteral("¤") + command + QStringLiteral(":"));
    QCOMPARE(ClosingTag(command), QStringLiteral(":") + command + QStringLiteral("¤"));
}

void TestFraming::findCutRemove_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QStringList>("fields"); // fields 0.. of the cut
    QTest::addColumn<QString>("remaining");

    // The cut runs from the opening tag through the colon that starts the closing tag; fields are
    // trimmed, so " abc " reads as "abc".
    QTest::newRow("value with spaces is trimmed")
        << QStringLiteral("¤RETINITEXT: abc :RETINITEXT¤") << cmd::RETINITEXT << true
        << QStringLiteral("¤RETINITEXT: abc :") << QStringList{"¤RETINITEXT", "abc", "", ""} << QString();
    QTest::newRow("text around stays")
        << QStringLiteral("xx¤A:1:2:A¤yy") << QStringLiteral("A") << true << QStringLiteral("¤A:1:2:")
        << QStringList{"¤A", "1", "2", ""} << QStringLiteral("xxyy");
    // Only the first frame of the command is cut; the later frame of the same command and the
    // other command stay in the text.
    QTest::newRow("two frames of one command: first cut")
        << QStringLiteral("¤A:first:A¤¤B:x:B¤¤A:second:A¤") << QStringLiteral("A") << true
        << QStringLiteral("¤A:first:") << QStringList{"¤A", "first", ""}
        << QStringLiteral("¤B:x:B¤¤A:second:A¤");
    QTest::newRow("absent") << QStringLiteral("¤B:x:B¤") << QStringLiteral("A") << false << QString()
                            << QStringList{} << QStringLiteral("¤B:x:B¤");
    // An opening tag with no closing tag is not a frame, and the text stays as it was.
    QTest::newRow("no closing tag") << QStringLiteral("¤A:x:") << QStringLiteral("A") << false << QString()
                                    << QStringList{} << QStringLiteral("¤A:x:");
    QTest::newRow("case-sensitive") << QStringLiteral("¤a:x:a¤") << QStringLiteral("A") << false << QString()
                                    << QStringList{} << QStringLiteral("¤a:x:a¤");
    // The closing tag is looked for after the opening tag, so one standing earlier is left in the
    // text.
    QTest::newRow("stray closing tag before the frame")
        << QStringLiteral(":A¤ ¤A:7:A¤") << QStringLiteral("A") << true << QStringLiteral("¤A:7:")
        << QStringList{"¤A", "7", ""} << QStringLiteral(":A¤ ");
    QTest::newRow("empty payload") << QStringLiteral("¤A::A¤rest") << QStringLiteral("A") << true
                                   << QStringLiteral("¤A::") << QStringList{"¤A", "", ""} << QStringLiteral("rest");
    // In "¤A:A¤" one colon serves both tags, so the cut is just "¤A:" and field 1 is empty.
    QTest::newRow("closing tag sharing the opening colon")
        << QStringLiteral("¤A:A¤z") << QStringLiteral("A") << true << QStringLiteral("¤A:")
        << QStringList{"¤A", ""} << QStringLiteral("z");
    // Splitting ignores nested ¤, % and ~ marks and breaks at every colon, so the time "10:00:00"
    // spreads over three fields.
    QTest::newRow("current list nested separators")
        << QStringLiteral("¤CURRENTLIST:Dr A:12:255:0:¤%Eva~3~2024-01-02 10:00:00~0~0~~~%¤:CURRENTLIST¤")
        << cmd::CURRENTLIST << true
        << QStringLiteral("¤CURRENTLIST:Dr A:12:255:0:¤%Eva~3~2024-01-02 10:00:00~0~0~~~%¤:")
        << QStringList{"¤CURRENTLIST", "Dr A", "12", "255", "0", "¤%Eva~3~2024-01-02 10", "00", "00~0~0~~~%¤", ""}
        << QString();
}

void TestFraming::findCutRemove()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    QFETCH(bool, found);
    QFETCH(QString, cut);
    QFETCH(QStringList, fields);
    QFETCH(QString, remaining);

    const auto frame = FindFrame(text, command);
    QCOMPARE(frame.has_value(), found);
    if (!frame)
        return;
    QCOMPARE(frame->cut, cut);
    for (int k = 0; k < fields.size(); ++k)
        QCOMPARE(frame->field(k), fields.at(k));
    // A field index past the last field gives an empty string rather than failing.
    QCOMPARE(frame->field(int(fields.size()) + 3), QString()); // past the last field
    // The whole frame, closing tag included, is removed, and the text on both sides is joined, so
    // "xx" and "yy" become "xxyy".
    RemoveFrame(text, *frame);
    QCOMPARE(text, remaining);
}

namespace {

// A handler that logs "<command>=<field 1>" for each frame of its command
// and stops the message when told to.
MessageHandler logging(const QString& command, QStringList& log, const QString& stopOn)
{
    // log is captured by reference, so the list must outlive the handler; here it lives for the
    // whole test.
    return OnFrame(command, [command, &log, stopOn](const FrameCut& frame) {
        log << command + QLatin1Char('=') + frame.field(1);
        // Stop ends the whole message, not just this command.
        return command == stopOn ? HandlerResult::Stop : HandlerResult::Continue;
    });
}

} // namespace

void TestFraming::passes_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stopOn");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("passes");

    // Handlers in their fixed order: RETKLINIKNAMN, a check for "ERROR:"
    // (logs what it sees from there on and stops), CURRENTLIST, RETINITEXT.
    // "passes" counts the passes that handled a frame.
    QTest::newRow("dispatcher order, not arrival order")
        << QStringLiteral("¤CURRENTLIST:c:CURRENTLIST¤¤RETKLINIKNAMN:k:RETKLINIKNAMN¤") << QString()
        << QStringList{"RETKLINIKNAMN=k", "CURRENTLIST=c"} << 1;
    QTest::newRow("same in the other order")
        << QStringLiteral("¤RETKLINIKNAMN:k:RETKLINIKNAMN¤¤CURRENTLIST:c:CURRENTLIST¤") << QString()
        << QStringList{"RETKLINIKNAMN=k", "CURRENTLIST=c"} << 1;
    // A pass handles at most one frame per command, so two CURRENTLIST frames need two passes.
    QTest::newRow("two frames of one command, two passes in arrival order")
        << QStringLiteral("¤CURRENTLIST:one:CURRENTLIST¤¤CURRENTLIST:two:CURRENTLIST¤") << QString()
        << QStringList{"CURRENTLIST=one", "CURRENTLIST=two"} << 2;
    // Three RETINITEXT frames need three passes; RETKLINIKNAMN is handled in the first.
    QTest::newRow("three of one, one of another")
        << QStringLiteral("¤RETINITEXT:1:RETINITEXT¤¤RETINITEXT:2:RETINITEXT¤¤RETKLINIKNAMN:k:RETKLINIKNAMN¤"
                          "¤RETINITEXT:3:RETINITEXT¤")
        << QString() << QStringList{"RETKLINIKNAMN=k", "RETINITEXT=1", "RETINITEXT=2", "RETINITEXT=3"} << 3;
    // No handler takes the frame, so no pass counts and the message ends.
    QTest::newRow("unknown command alone: nothing")
        << QStringLiteral("¤NOSUCHCOMMAND:x:NOSUCHCOMMAND¤") << QString() << QStringList{} << 0;
    // Text that no handler takes is dropped once a pass handles nothing, so the count stays at
    // one.
    QTest::newRow("unknown command left over is dropped")
        << QStringLiteral("¤NOSUCH:x:NOSUCH¤¤CURRENTLIST:c:CURRENTLIST¤ stray") << QString()
        << QStringList{"CURRENTLIST=c"} << 1;
    // Only spaces and a line break remain after the first pass, and no second pass is counted.
    QTest::newRow("blank rest ends after the first pass")
        << QStringLiteral(" ¤CURRENTLIST:c:CURRENTLIST¤\r\n") << QString() << QStringList{"CURRENTLIST=c"} << 1;
    QTest::newRow("stop ends the message at once")
        << QStringLiteral("¤RETKLINIKNAMN:k:RETKLINIKNAMN¤¤CURRENTLIST:c:CURRENTLIST¤¤RETINITEXT:1:RETINITEXT¤")
        << QStringLiteral("CURRENTLIST") << QStringList{"RETKLINIKNAMN=k", "CURRENTLIST=c"} << 1;
    QTest::newRow("stop in the first handler")
        << QStringLiteral("¤RETKLINIKNAMN:k:RETKLINIKNAMN¤¤RETKLINIKNAMN:k2:RETKLINIKNAMN¤")
        << QStringLiteral("RETKLINIKNAMN") << QStringList{"RETKLINIKNAMN=k"} << 1;
    // An empty message gives zero passes and calls log nothing.
    QTest::newRow("empty message") << QString() << QString() << QStringList{} << 0;
    QTest::newRow("frames of several commands, each in its own passes")
        << QStringLiteral("¤RETINITEXT:1:RETINITEXT¤¤CURRENTLIST:c1:CURRENTLIST¤¤RETKLINIKNAMN:k1:RETKLINIKNAMN¤"
                          "¤CURRENTLIST:c2:CURRENTLIST¤¤RETINITEXT:2:RETINITEXT¤¤RETKLINIKNAMN:k2:RETKLINIKNAMN¤"
                          "¤CURRENTLIST:c3:CURRENTLIST¤")
        << QString()
        << QStringList{"RETKLINIKNAMN=k1", "CURRENTLIST=c1", "RETINITEXT=1", "RETKLINIKNAMN=k2", "CURRENTLIST=c2",
                       "RETINITEXT=2", "CURRENTLIST=c3"}
        << 3;
    // The RETINITEXT opening tag has no closing tag, so RETINITEXT finds nothing in pass 2, while
    // CURRENTLIST c2 is still handled.
    QTest::newRow("an opening tag without its closing tag ends that command only")
        << QStringLiteral("¤RETINITEXT:1:RETINITEXT¤¤CURRENTLIST:c1:CURRENTLIST¤¤RETINITEXT:open"
                          "¤CURRENTLIST:c2:CURRENTLIST¤")
        << QString() << QStringList{"CURRENTLIST=c1", "RETINITEXT=1", "CURRENTLIST=c2"} << 2;
    QTest::newRow("a stray closing tag before the frame is passed over")
        << QStringLiteral(":CURRENTLIST¤¤CURRENTLIST:c1:CURRENTLIST¤") << QString() << QStringList{"CURRENTLIST=c1"}
        << 1;
    // The first opening tag pairs with the first closing tag, so field 1 is "a¤CURRENTLIST" and
    // the inner tag goes with that frame.
    QTest::newRow("a nested opening tag of the same command goes with its frame")
        << QStringLiteral("¤CURRENTLIST:a¤CURRENTLIST:b:CURRENTLIST¤¤CURRENTLIST:c:CURRENTLIST¤") << QString()
        << QStringList{"CURRENTLIST=a¤CURRENTLIST", "CURRENTLIST=c"} << 2;
    QTest::newRow("a frame with an empty payload shares the colon of its tags")
        << QStringLiteral("¤CURRENTLIST:CURRENTLIST¤¤CURRENTLIST:x:CURRENTLIST¤") << QString()
        << QStringList{"CURRENTLIST=", "CURRENTLIST=x"} << 2;
    // The RETKLINIKNAMN frame is removed before the check runs, so the check finds no "ERROR:";
    // the name's field 1 is "ERROR" because of the colon split.
    QTest::newRow("the check sees the text less the frames handled before it")
        << QStringLiteral("¤CURRENTLIST:c:CURRENTLIST¤¤RETKLINIKNAMN:ERROR: in name:RETKLINIKNAMN¤") << QString()
        << QStringList{"RETKLINIKNAMN=ERROR", "CURRENTLIST=c"} << 1;
    // The check runs after the first RETKLINIKNAMN frame is removed and finds "ERROR:" in the
    // later frame, so it stops and CURRENTLIST is never logged.
    QTest::newRow("the check sees later frames of a command and ends the message")
        << QStringLiteral("¤RETKLINIKNAMN:a:RETKLINIKNAMN¤¤CURRENTLIST:c:CURRENTLIST¤"
                          "¤RETKLINIKNAMN:ERROR: x:RETKLINIKNAMN¤")
        << QString()
        << QStringList{"RETKLINIKNAMN=a", "CHECK=ERROR: x:RETKLINIKNAMN¤"} << 1;
    // The check comes before the CURRENTLIST handler in the list, so it sees both frames and stops
    // before either is logged.
    QTest::newRow("the check sees frames that come after it")
        << QStringLiteral("¤CURRENTLIST:c1:CURRENTLIST¤¤CURRENTLIST:c2 ERROR: x:CURRENTLIST¤") << QString()
        << QStringList{"CHECK=ERROR: x:CURRENTLIST¤"} << 1;
    // Removing the frame joins "ERR" and "OR: x" into "ERROR: x", which the check then finds.
    QTest::newRow("the check sees text joined by deleting a frame before it")
        << QStringLiteral("ERR¤RETKLINIKNAMN:k:RETKLINIKNAMN¤OR: x") << QString()
        << QStringList{"RETKLINIKNAMN=k", "CHECK=ERROR: x"} << 1;
    // What a server never sends: text that only deleting a later frame would
    // join into "ERROR:", and frames of two commands that overlap. The check
    // runs in the first pass only, and a frame inside another command's
    // frame is handled as well.
    QTest::newRow("the check runs in the first pass only")
        << QStringLiteral("¤RETKLINIKNAMN:a:RETKLINIKNAMN¤ERR¤RETKLINIKNAMN:k:RETKLINIKNAMN¤OR: x") << QString()
        << QStringList{"RETKLINIKNAMN=a", "RETKLINIKNAMN=k"} << 2;
    // The row expects both the inner RETKLINIKNAMN frame and the surrounding CURRENTLIST frame to
    // be logged in one pass.
    QTest::newRow("a frame inside another command's frame is handled too")
        << QStringLiteral("¤CURRENTLIST:¤RETKLINIKNAMN:k:RETKLINIKNAMN¤:CURRENTLIST¤") << QString()
        << QStringList{"RETKLINIKNAMN=k", "CURRENTLIST=¤RETKLINIKNAMN"} << 1;
}

void TestFraming::passes()
{
    QFETCH(QString, message);
    QFETCH(QString, stopOn);
    QFETCH(QStringList, log);
    QFETCH(int, passes);

    QStringList seen;
    const std::vector<MessageHandler> handlers{
        logging(cmd::RETKLINIKNAMN, seen, stopOn),
        [&seen](const QString& text) {
            // Unlike the logging handlers, this one takes the raw text, logs everything from
            // "ERROR:" on and stops the message.
            const qsizetype p = text.indexOf(QLatin1String("ERROR:"));
            if (p < 0)
                return HandlerResult::Continue;
            seen << QStringLiteral("CHECK=") + text.mid(p);
            return HandlerResult::Stop;
        },
        logging(cmd::CURRENTLIST, seen, stopOn),
        logging(cmd::RETINITEXT, seen, stopOn),
    };
    // The return value is the number of passes that handled a frame, compared with the row's
    // count.
    const int passCount = RunMessagePasses(message, handlers);
    QCOMPARE(seen, log);
    QCOMPARE(passCount, passes);
}

// Framing needs no GUI, so a core application runs the tests.
QTEST_GUILESS_MAIN(TestFraming)
#include "test_framing.moc"
