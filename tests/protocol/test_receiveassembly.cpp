/*
 * Tests ReceiveAssembler, which takes raw reads from a connection and, on each feed, may return
 * one complete message as a QString. Data-driven rows feed a sequence of reads and compare what
 * each read hands on against a per-read expectation. After the last read they check the pending
 * flag (datanotready) and the buffered raw bytes (completeincomestring). An assembler with a
 * 32-byte limit checks that an oversized partial message is dropped with one report through the
 * callback, and a default one is pushed past its 16 MiB limit. A seeded round trip frames every
 * usable code page character, splits the wire bytes into random reads and cuts the result back
 * into fields.
 */
#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"
#include "protocol/Framing.h"
#include "protocol/ReceiveAssembly.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace tesk;

namespace {
// Marks a read after which no message is handed on.
const QString kNone = QStringLiteral("<none>");
} // namespace

class TestReceiveAssembly : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void bound_data();
    void bound();
    void oversizedMessageInManyReads();
    void roundTripEveryCharacter_data();
    void roundTripEveryCharacter();
};

void TestReceiveAssembly::sequences_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("handedOn"); // per read: the message, or <none>
    QTest::addColumn<bool>("pendingAfter");    // datanotready after the last read
    QTest::addColumn<QByteArray>("partialAfter"); // completeincomestring

    // A read without markers is handed on whole at once and converted from the code page; nothing
    // stays pending.
    QTest::newRow("plain frame in one read")
        << QByteArrayList{"\xA4RETKLINIKNAMN:\xC5sa v\xE5rdcentral:RETKLINIKNAMN\xA4"}
        << QStringList{QStringLiteral("¤RETKLINIKNAMN:Åsa vårdcentral:RETKLINIKNAMN¤")} << false << QByteArray();
    // Reads holding only spaces, line breaks or control bytes yield nothing and open no message.
    QTest::newRow("blank reads ignored")
        << QByteArrayList{"   ", "\r\n", "", "\t\x01"} << QStringList{kNone, kNone, kNone, kNone} << false
        << QByteArray();
    QTest::newRow("start and end in one read")
        << QByteArrayList{"#DATASTART#\xA4" "A:1:A\xA4#DATAEND#"} << QStringList{QStringLiteral("¤A:1:A¤")} << false
        << QByteArray();
    // The start marker opens a message and later reads are appended until a read holds the end
    // marker; only that read returns the joined text with both markers removed.
    QTest::newRow("bracketed over three reads")
        << QByteArrayList{"#DATASTART#\xA4" "A:1", ":2:3", ":A\xA4#DATAEND#"}
        << QStringList{kNone, kNone, QStringLiteral("¤A:1:2:3:A¤")} << false << QByteArray();
    // While a message is pending a blank read is appended, not skipped, so its space ends up
    // inside the message.
    QTest::newRow("blank read does not end a pending message and keeps its bytes")
        << QByteArrayList{"#DATASTART#Anna", " ", "Berg#DATAEND#"} << QStringList{kNone, kNone, "Anna Berg"} << false << QByteArray();
    // A read holding both markers is handed on by itself at once; the pending bytes are untouched
    // and complete later as ab plus cd.
    QTest::newRow("whole message while one is pending leaves it pending")
        << QByteArrayList{"#DATASTART#ab", "#DATASTART#x#DATAEND#", "cd#DATAEND#"}
        << QStringList{kNone, "x", "abcd"} << false << QByteArray();
    // A read that starts with a fresh start marker discards the pending bytes, so only new
    // survives.
    QTest::newRow("second start marker replaces the partial message")
        << QByteArrayList{"#DATASTART#old", "#DATASTART#new", "#DATAEND#"} << QStringList{kNone, kNone, "new"}
        << false << QByteArray();
    // Markers are searched only within one read, so the end marker split as #DATA plus END# never
    // closes the message. The buffer then holds the raw bytes, start marker included.
    QTest::newRow("end marker split over two reads is not recognised")
        << QByteArrayList{"#DATASTART#ab", "cd#DATA", "END#ef", "gh"} << QStringList{kNone, kNone, kNone, kNone}
        << true << QByteArray("#DATASTART#abcd#DATAEND#efgh");
    // The whole marker in the fourth read closes the message, but the first end marker found in
    // the joined buffer is the reassembled split one. That one is removed and the later whole one
    // stays as text.
    QTest::newRow("split end marker: the next whole one ends it, the first one is removed")
        << QByteArrayList{"#DATASTART#ab", "cd#DATA", "END#ef", "#DATAEND#"}
        << QStringList{kNone, kNone, kNone, "abcdef#DATAEND#"} << false << QByteArray();
    // Only the first start marker and the first end marker are removed; later ones stay in the
    // message as text.
    QTest::newRow("only the first markers are removed")
        << QByteArrayList{"#DATASTART#a#DATASTART#b#DATAEND#c#DATAEND#"}
        << QStringList{"a#DATASTART#bc#DATAEND#"} << false << QByteArray();
    // An end marker with nothing pending is still removed, and the text on both sides of it is
    // joined.
    QTest::newRow("end marker without a pending message")
        << QByteArrayList{"abc#DATAEND#def"} << QStringList{"abcdef"} << false << QByteArray();
    // Bytes after the end marker in the closing read belong to the message; they do not start a
    // new one.
    QTest::newRow("frames after the end marker belong to the message")
        << QByteArrayList{"#DATASTART#a", "b#DATAEND#\xA4X:1:X\xA4"} << QStringList{kNone, "ab¤X:1:X¤"} << false << QByteArray();
    QTest::newRow("plain read after completion is its own message")
        << QByteArrayList{"#DATASTART#a", "b#DATAEND#", "c"} << QStringList{kNone, "ab", "c"} << false << QByteArray();
    // Line breaks inside a bracketed message are kept as they are, not trimmed.
    QTest::newRow("line breaks and other text stay")
        << QByteArrayList{"\r\n#DATASTART#\r\nx\r\n", "y#DATAEND#\r\n"} << QStringList{kNone, "\r\n\r\nx\r\ny\r\n"}
        << false << QByteArray();
    QTest::newRow("empty bracketed message")
        << QByteArrayList{"#DATASTART##DATAEND#"} << QStringList{""} << false << QByteArray();
    // A start marker split over two reads is never seen, so each read is plain text and handed on
    // alone.
    QTest::newRow("start marker split over two reads is plain text")
        << QByteArrayList{"#DATA", "START#x"} << QStringList{"#DATA", "START#x"} << false << QByteArray();
    QTest::newRow("error report")
        << QByteArrayList{"ERROR: 001"} << QStringList{"ERROR: 001"} << false << QByteArray();
}

void TestReceiveAssembly::sequences()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, handedOn);
    QFETCH(bool, pendingAfter);
    QFETCH(QByteArray, partialAfter);
    // Guards the table itself: each read needs exactly one expected outcome.
    QCOMPARE(reads.size(), handedOn.size());

    int drops = 0;
    // The default limit is used, so none of these rows may trigger a drop report.
    ReceiveAssembler assembler([&drops](const QString&) { ++drops; });
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const std::optional<QString> message = assembler.feed(reads.at(i));
        const QString got = message ? *message : kNone;
        // A returned message is never a null QString; the empty bracketed row must return an empty
        // but non-null string.
        QVERIFY(!message || !message->isNull());
        QCOMPARE(got, handedOn.at(i));
    }
    QCOMPARE(assembler.datanotready(), pendingAfter);
    QCOMPARE(assembler.completeincomestring(), partialAfter);
    QCOMPARE(drops, 0);
}

// Limit arithmetic: the start marker plus ten bytes is 21, and the closing read y#DATAEND#z adds
// 11, making exactly 32. One more y makes 33, which is over the limit.
void TestReceiveAssembly::bound_data()
{
    // Limit 32 bytes; "#DATASTART#" is 11 of them.
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QStringList>("handedOn");
    QTest::addColumn<int>("drops");

    const QByteArray ten(10, 'x');
    QTest::newRow("exactly at the limit is kept")
        << QByteArrayList{"#DATASTART#" + ten, "y#DATAEND#z"} << QStringList{kNone, ten + "yz"} << 0;
    QTest::newRow("one byte over the limit is dropped")
        << QByteArrayList{"#DATASTART#" + ten, "yy#DATAEND#z"} << QStringList{kNone, kNone} << 1;
    // The buffer grows 21, 31, 41; the third read passes 32 and is dropped with one report. The
    // fourth read finds nothing pending and is handed on as plain text.
    QTest::newRow("growing past the limit: dropped once, the tail reads as plain text")
        << QByteArrayList{"#DATASTART#" + ten, ten, ten, ten, "z"} << QStringList{kNone, kNone, kNone, ten, "z"}
        << 1;
    // A first read of 11 + 22 = 33 bytes is already over the limit; the next start marker
    // assembles normally.
    QTest::newRow("a start read alone over the limit")
        << QByteArrayList{"#DATASTART#" + QByteArray(22, 'x'), "#DATASTART#a", "b#DATAEND#"}
        << QStringList{kNone, kNone, "ab"} << 1;
    // Blank bytes are appended while pending, so 31 + 2 = 33 overflows.
    QTest::newRow("blank bytes count too")
        << QByteArrayList{"#DATASTART#" + ten + ten, QByteArray(2, ' ')} << QStringList{kNone, kNone} << 1;
    QTest::newRow("clean restart after a drop")
        << QByteArrayList{"#DATASTART#" + ten, ten + ten, "#DATASTART#a", "b#DATAEND#"}
        << QStringList{kNone, kNone, kNone, "ab"} << 1;
    QTest::newRow("two oversized messages: two reports")
        << QByteArrayList{"#DATASTART#" + ten, ten + ten, "#DATASTART#" + ten, ten + ten}
        << QStringList{kNone, kNone, kNone, kNone} << 2;
    // A message complete within one read is returned even at 50 bytes; the limit applies only to
    // pending bytes carried between reads.
    QTest::newRow("a whole message in one read is the connection's to bound")
        << QByteArrayList{"#DATASTART#" + ten + ten + ten + "#DATAEND#"} << QStringList{ten + ten + ten} << 0;
}

void TestReceiveAssembly::bound()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QStringList, handedOn);
    QFETCH(int, drops);

    QStringList reports;
    // The second constructor argument is the byte limit; the callback gets a reason string for
    // each drop.
    ReceiveAssembler assembler([&reports](const QString& reason) { reports << reason; }, 32);
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const std::optional<QString> message = assembler.feed(reads.at(i));
        QCOMPARE(message ? *message : kNone, handedOn.at(i));
        // After every feed the pending buffer stays within the limit, so a drop clears it instead
        // of keeping the overflow.
        QVERIFY(assembler.completeincomestring().size() <= 32);
    }
    QCOMPARE(reports.size(), drops);
    for (const QString& reason : reports)
        QVERIFY(!reason.isEmpty());
}

void TestReceiveAssembly::oversizedMessageInManyReads()
{
    QStringList reports;
    ReceiveAssembler assembler([&reports](const QString& reason) { reports << reason; });
    // The default limit is 16 MiB, also exposed as the static MaxMessageBytes.
    QCOMPARE(assembler.maxMessageBytes(), qsizetype(16 * 1024 * 1024));

    const QByteArray block(64 * 1024, 'x');
    QVERIFY(!assembler.feed("#DATASTART#" + block));
    // Counts the bytes fed, including the 11-byte start marker of the first read.
    qsizetype fed = 11 + block.size();
    int handedOn = 0;
    // 20 MiB of a message that never ends.
    while (fed < 20 * 1024 * 1024) {
        if (assembler.feed(block))
            ++handedOn;
        fed += block.size();
        QVERIFY(assembler.completeincomestring().size() <= ReceiveAssembler::MaxMessageBytes);
        // Capacity may exceed the limit by at most one read, so the buffer never reserves memory
        // in proportion to the whole 20 MiB stream.
        QVERIFY(assembler.completeincomestring().capacity() <= ReceiveAssembler::MaxMessageBytes + block.size());
    }
    QCOMPARE(reports.size(), 1);
    // The report names the limit in bytes, 16 * 1024 * 1024 = 16777216.
    QVERIFY(reports.first().contains(QLatin1String("16777216")));
    QVERIFY(!assembler.datanotready());
    // After the drop the buffer's memory is released, not only cleared.
    QCOMPARE(assembler.completeincomestring().capacity(), qsizetype(0)); // the memory is given back
    QVERIFY(handedOn > 0); // the tail reads as plain text; the dispatcher drops it

    // Assembly starts clean.
    QVERIFY(!assembler.feed("#DATASTART#\xA4" "A:1"));
    const auto message = assembler.feed(":A\xA4#DATAEND#");
    QVERIFY(message);
    QCOMPARE(*message, QStringLiteral("¤A:1:A¤"));
    QCOMPARE(reports.size(), 1);
}

void TestReceiveAssembly::roundTripEveryCharacter_data()
{
    // The seed makes the shuffle, field lengths and read sizes reproducible per row; maxRead is
    // the largest random read size.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("maxRead");
    QTest::newRow("tiny reads") << 1u << 3;
    QTest::newRow("small reads") << 2u << 17;
    QTest::newRow("medium reads") << 3u << 200;
    QTest::newRow("mixed 1") << 20240305u << 64;
    QTest::newRow("mixed 2") << 777u << 9;
}

void TestReceiveAssembly::roundTripEveryCharacter()
{
    QFETCH(quint32, seed);
    QFETCH(int, maxRead);
    QRandomGenerator random(seed);

    // Every character of the code page from 0x20 to 0xFF but the two that
    // the framing reserves, shuffled and dealt into fields of random length.
    QString characters;
    // Bytes 0x20 to 0xFF give 224 characters; dropping ':' and 0xA4 leaves 222, each converted one
    // byte at a time with FromAnsi.
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == ':' || b == 0xA4)
            continue;
        characters += FromAnsi(QByteArray(1, char(b)));
    }
    // Fisher–Yates shuffle driven by the seeded generator.
    for (qsizetype i = characters.size() - 1; i > 0; --i)
        std::swap(characters[i], characters[random.bounded(int(i + 1))]);
    // Fields are read trimmed, so a field must not begin or end with the
    // space; the one space goes to the middle of some field.
    const qsizetype space = characters.indexOf(QLatin1Char(' '));
    characters.remove(space, 1);
    QStringList fields;
    for (qsizetype pos = 0; pos < characters.size();) {
        // Field lengths are 1 to 12, and the last field is cut to what remains.
        const qsizetype length = std::min<qsizetype>(1 + random.bounded(12), characters.size() - pos);
        fields << characters.mid(pos, length);
        pos += length;
    }
    const int withSpace = random.bounded(int(fields.size()));
    // The space goes after the first character of one field. If that field had one character, it
    // would end in the space and lose it to trimming, so an x is added.
    fields[withSpace] = fields[withSpace].left(1) + QLatin1Char(' ') + fields[withSpace].mid(1);
    if (fields[withSpace].size() == 2)
        fields[withSpace] += QLatin1Char('x');

    const QString frame = ComposeFrame(QStringLiteral("CURRENTLIST"), fields);
    const QByteArray wire = "#DATASTART#" + ToAnsi(frame) + "#DATAEND#";
    // Checks that ToAnsi gives one byte per character: 11 bytes of start marker, the frame, and 9
    // of end marker.
    QCOMPARE(wire.size(), 11 + frame.size() + 9);

    // Reads of random sizes; the start marker arrives whole in the first
    // read and the end marker whole in the last, as the servers send them.
    ReceiveAssembler assembler;
    std::optional<QString> message;
    int reads = 0;
    qsizetype pos = 0;
    while (pos < wire.size()) {
        qsizetype length = 1 + random.bounded(maxRead);
        // The first read is at least 11 bytes, so the start marker arrives whole.
        if (pos == 0)
            length = std::max<qsizetype>(length, 11);
        // A read that would reach into the last 9 bytes takes the rest of the wire, so the end
        // marker arrives whole in the final read.
        if (pos + length > wire.size() - 9)
            length = wire.size() - pos;
        const auto got = assembler.feed(wire.mid(pos, length));
        ++reads;
        pos += length;
        // Only the final read may return a message; each earlier read must leave it pending.
        QCOMPARE(got.has_value(), pos == wire.size());
        if (got)
            message = got;
    }
    // At least three reads ensure some read carries neither marker.
    QVERIFY(reads > 2);
    QVERIFY(message);
    QCOMPARE(*message, frame);

    const auto cut = FindFrame(*message, QStringLiteral("CURRENTLIST"));
    QVERIFY(cut);
    // Field 0 is the tag, so the k-th composed field is read back as field k + 1.
    for (int k = 0; k < fields.size(); ++k)
        QCOMPARE(cut->field(k + 1), fields.at(k));
    // One index past the last field reads as empty.
    QCOMPARE(cut->field(int(fields.size()) + 1), QString());
}

QTEST_GUILESS_MAIN(TestReceiveAssembly)
#include "test_receiveassembly.moc"
