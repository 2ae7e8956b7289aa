/*
 * Tests the message boxes that WidgetMessages shows: information boxes and yes/no questions that
 * open without blocking and report their answers later through a callback. Each test reads the
 * boxes back through the presenter's openBoxes list, and the helpers in the anonymous namespace
 * gather texts, find a button by caption and act on a box with a key, a close or a click. The
 * tests cover how boxes look, that they are not modal, that text already on screen is not shown
 * twice, how answers reach a living context, and the cap on open boxes with the rule for which box
 * gives way. The last test checks the Swedish captions on standard buttons.
 */
#include "common/ui/MessagePresenter.h"
#include "common/ui/SwedishTranslation.h"
#include "common/ui/WidgetMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace tesk;

namespace {

// The list is sorted because the order of buttons depends on the platform's button layout, so rows
// may list captions in any order.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

// Keeps the presenter's order, in which the tests expect the newest box last.
QStringList openTexts(WidgetMessages& messages)
{
    QStringList texts;
    for (QMessageBox* box : messages.presenter().openBoxes())
        texts << box->text();
    return texts;
}

// Returns null when no caption matches, and callers that click through the result assume the
// caption exists.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Acts on a box as a person does.
void act(QMessageBox& box, const QString& action)
{
    // Enter and Escape go through the box's key handling, so they reach whatever default and
    // escape buttons it set. close shuts the window without pressing a button. Any other action is
    // taken as a caption, and nothing happens if no button carries it.
    if (action == QLatin1String("enter"))
        QTest::keyClick(&box, Qt::Key_Return);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(&box, Qt::Key_Escape);
    else if (action == QLatin1String("close"))
        box.close();
    else if (QAbstractButton* b = buttonNamed(box, action))
        b->click();
}

} // namespace

// Each test builds its own WidgetMessages, so only its own boxes appear in openBoxes; top-level
// windows left by earlier tests are flushed separately where they are counted.
class TestWidgetMessages : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
    void infoBoxShownWithoutWaiting_data();
    void infoBoxShownWithoutWaiting();
    void openBoxLeavesOtherWindowsUsable_data();
    void openBoxLeavesOtherWindowsUsable();
    void textOnScreenNotShownTwice_data();
    void textOnScreenNotShownTwice();
    void askYesNoAnswersLater_data();
    void askYesNoAnswersLater();
    void sameQuestionTwiceAnswersTheNewest();
    void withdrawnOrOrphanedQuestionIsNotAnswered_data();
    void withdrawnOrOrphanedQuestionIsNotAnswered();
    void answerMayAskAgain();
    void boxesOnScreenAreBounded_data();
    void boxesOnScreenAreBounded();
    void questionThatGivesWayIsAnsweredNo_data();
    void questionThatGivesWayIsAnsweredNo();
    void boxGoneWithItsWindow();
    void standardButtonsAreSwedish_data();
    void standardButtonsAreSwedish();
};

// Each row describes one box from makeYesNoBox or makeInfoBox: its title, its icon as an int, the
// captions in any order, the captions of the default and escape buttons, and the text as shown.
void TestWidgetMessages::boxes_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("escapeButton");
    QTest::addColumn<QString>("shownText");

    // A lone CR becomes a line break, so "\r\r" shows as a blank line.
    QTest::newRow("information")
        << false << QStringLiteral("Error in ClientSocket1Read!\r\rboom") << QStringLiteral("Information")
        << int(QMessageBox::Information) << QStringList{"OK"} << "OK" << "OK"
        << QStringLiteral("Error in ClientSocket1Read!\n\nboom");
    // With the plain-text format, the tags and angle brackets are shown as written.
    QTest::newRow("information, markup shown as text")
        << false << QStringLiteral("<b>Version</b> <info not available>") << QStringLiteral("Information")
        << int(QMessageBox::Information) << QStringList{"OK"} << "OK" << "OK"
        << QStringLiteral("<b>Version</b> <info not available>");
    QTest::newRow("question") << true << QStringLiteral("Vill du spara?\rÄndringarna går förlorade.")
                              << QStringLiteral("Fråga") << int(QMessageBox::Question) << QStringList{"Ja", "Nej"}
                              << "Ja" << "Nej" << QStringLiteral("Vill du spara?\nÄndringarna går förlorade.");
}

void TestWidgetMessages::boxes()
{
    QFETCH(bool, question);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(QString, escapeButton);
    QFETCH(QString, shownText);

    WidgetMessages messages;
    const auto box = question ? messages.makeYesNoBox(text) : messages.makeInfoBox(text);
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(box->text(), shownText);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    buttons.sort();
    QCOMPARE(buttonTexts(*box), buttons); // no "&": no accelerators
    QVERIFY(box->defaultButton());
    QCOMPARE(box->defaultButton()->text(), defaultButton);
    QVERIFY(box->escapeButton());
    QCOMPARE(box->escapeButton()->text(), escapeButton);
}

// The box is on screen when the call returns, and stays there: nobody
// closes it, and nothing waited for it.
void TestWidgetMessages::infoBoxShownWithoutWaiting_data()
{
    // withParent decides whether the box gets the window as its parent or none.
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownText");
    QTest::newRow("error report, above the main window")
        << true << QStringLiteral("Det gick inte att rita om skärmen!\r\rfel")
        << QStringLiteral("Det gick inte att rita om skärmen!\n\nfel");
    QTest::newRow("server error, no window yet")
        << false << QStringLiteral("Servern svarade med följande fel: 042") << QStringLiteral("Servern svarade med följande fel: 042");
}

void TestWidgetMessages::infoBoxShownWithoutWaiting()
{
    QFETCH(bool, withParent);
    QFETCH(QString, text);
    QFETCH(QString, shownText);

    QWidget window;
    WidgetMessages messages(withParent ? &window : nullptr);
    // ShowInfoMessage returns before anyone acts on the box.
    messages.ShowInfoMessage(text);

    const QList<QMessageBox*> open = messages.presenter().openBoxes();
    QCOMPARE(open.size(), 1);
    QMessageBox* box = open.first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), shownText);
    QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
    // The box is not modal and no modal widget is active, so the rest of the application still
    // takes input while it is open.
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box->parentWidget(), withParent ? &window : nullptr);
}

// Staff confirm calls on the board while a box from days ago is still open:
// a click in another window arrives.
void TestWidgetMessages::openBoxLeavesOtherWindowsUsable_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("information box open") << false;
    QTest::newRow("question open") << true;
}

void TestWidgetMessages::openBoxLeavesOtherWindowsUsable()
{
    QFETCH(bool, question);

    QWidget board;
    auto* layout = new QVBoxLayout(&board);
    auto* confirm = new QPushButton(QStringLiteral("Bekräfta"), &board);
    layout->addWidget(confirm);
    board.show();
    // A click only reaches a widget once its window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&board));

    WidgetMessages messages(&board);
    if (question)
        messages.AskYesNo(QStringLiteral("Redigera serverinställningarna?"), nullptr, [](bool) {});
    else
        messages.ShowInfoMessage(QStringLiteral("Servern svarade med följande fel: 042"));
    QCOMPARE(messages.presenter().openBoxes().size(), 1);
    QVERIFY(messages.presenter().openBoxes().first()->isVisible());

    // The spy counts clicked signals from the board button, and a count of one shows that the open
    // box did not block input to it.
    QSignalSpy clicked(confirm, &QPushButton::clicked);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(messages.presenter().openBoxes().first()->isVisible());
}

void TestWidgetMessages::textOnScreenNotShownTwice_data()
{
    // Each step: "i:<text>" shows an information box, "q:<text>" asks,
    // "ok:<n>" presses the default button of the n-th open box.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<int>("raised"); // boxPresented signals
    // The second identical text opens no new box but still emits boxPresented, so one box gives
    // two signals.
    QTest::newRow("same text twice: one box")
        << QStringList{"i:Servern svarade med följande fel: 042", "i:Servern svarade med följande fel: 042"}
        << QStringList{"Servern svarade med följande fel: 042"} << 2;
    QTest::newRow("two texts: two boxes")
        << QStringList{"i:Servern svarade med följande fel: 042", "i:Servern svarade med följande fel: 043"}
        << QStringList{"Servern svarade med följande fel: 042", "Servern svarade med följande fel: 043"} << 2;
    // Closing the box with its default button takes the text off the screen, so the same text
    // opens a new box.
    QTest::newRow("closed, then shown again")
        << QStringList{"i:Error in ClientSocket1Read!", "ok:0", "i:Error in ClientSocket1Read!"}
        << QStringList{"Error in ClientSocket1Read!"} << 2;
    // Questions and information boxes are kept apart, so one text opens two boxes, while asking
    // the same question again adds none. All three calls emit boxPresented.
    QTest::newRow("a question and a box of one text are two")
        << QStringList{"q:Fortsätta?", "i:Fortsätta?", "q:Fortsätta?"} << QStringList{"Fortsätta?", "Fortsätta?"}
        << 3;
    // CR and CRLF both become LF before texts are compared, so the two texts count as one.
    QTest::newRow("line breaks count as on screen")
        << QStringList{"i:a\rb", "i:a\r\nb"} << QStringList{"a\nb"} << 2;
}

void TestWidgetMessages::textOnScreenNotShownTwice()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, open);
    QFETCH(int, raised);

    WidgetMessages messages;
    QSignalSpy presented(&messages.presenter(), &MessagePresenter::boxPresented);
    for (const QString& step : steps) {
        // The text after the first colon, which for ok steps is the index into openBoxes.
        const QString arg = step.mid(step.indexOf(QLatin1Char(':')) + 1);
        if (step.startsWith(QLatin1String("i:"))) {
            messages.ShowInfoMessage(arg);
        } else if (step.startsWith(QLatin1String("q:"))) {
            messages.AskYesNo(arg, nullptr, [](bool) {});
        } else {
            QMessageBox* box = messages.presenter().openBoxes().at(arg.toInt());
            box->defaultButton()->click();
        }
    }
    QCOMPARE(openTexts(messages), open);
    QCOMPARE(presented.count(), raised);
    for (QMessageBox* box : messages.presenter().openBoxes())
        QVERIFY(box->isVisible());
}

void TestWidgetMessages::askYesNoAnswersLater_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("result");
    QTest::newRow("click Ja") << "Ja" << true;
    QTest::newRow("click Nej") << "Nej" << false;
    QTest::newRow("Enter takes the default Ja") << "enter" << true;
    QTest::newRow("Escape is Nej") << "escape" << false;
    QTest::newRow("closed by the window is Nej") << "close" << false;
}

void TestWidgetMessages::askYesNoAnswersLater()
{
    QFETCH(QString, action);
    QFETCH(bool, result);

    WidgetMessages messages;
    QObject context;
    QList<bool> answers;
    // The answer is delivered only while context lives, and id names the question for
    // WithdrawQuestion; a real question never gets 0.
    const auto id = messages.AskYesNo(QStringLiteral("Vill du avsluta?"), &context, [&](bool yes) { answers << yes; });
    QVERIFY(id != 0);
    // Back at once, unanswered, with the question on screen.
    QVERIFY(answers.isEmpty());
    QCOMPARE(messages.presenter().openBoxes().size(), 1);
    QMessageBox* box = messages.presenter().openBoxes().first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Fråga"));
    QCOMPARE(box->windowModality(), Qt::NonModal);

    act(*box, action);
    QCOMPARE(answers, QList<bool>{result});
    // The answered box leaves the open list.
    QVERIFY(messages.presenter().openBoxes().isEmpty());
    // Withdrawing an answered question does nothing.
    messages.WithdrawQuestion(id);
    QCOMPARE(answers.size(), 1);
}

void TestWidgetMessages::sameQuestionTwiceAnswersTheNewest()
{
    WidgetMessages messages;
    QStringList heard;
    const auto first = messages.AskYesNo(QStringLiteral("Redigera?"), nullptr, [&](bool) { heard << "first"; });
    const auto second = messages.AskYesNo(QStringLiteral("Redigera?"), nullptr, [&](bool) { heard << "second"; });
    // Asking a text already on screen returns the existing id and keeps one box. The newer
    // callback replaces the older one, so only "second" is heard.
    QCOMPARE(second, first);
    QCOMPARE(messages.presenter().openBoxes().size(), 1);
    buttonNamed(*messages.presenter().openBoxes().first(), QStringLiteral("Ja"))->click();
    QCOMPARE(heard, QStringList{"second"});
}

void TestWidgetMessages::withdrawnOrOrphanedQuestionIsNotAnswered_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("withdrawn: closed without an answer") << "withdraw";
    QTest::newRow("its context gone: answered to nobody") << "context";
    QTest::newRow("unknown id: the question stays") << "unknown";
}

void TestWidgetMessages::withdrawnOrOrphanedQuestionIsNotAnswered()
{
    QFETCH(QString, how);

    WidgetMessages messages;
    // The context is held in a unique_ptr so the test can destroy it while the question is open.
    auto context = std::make_unique<QObject>();
    int answers = 0;
    const auto id = messages.AskYesNo(QStringLiteral("Redigera serverinställningarna?"), context.get(),
                                      [&](bool) { ++answers; });
    // The QPointer becomes null if the box is deleted, so the checks below hold whether the box is
    // deleted or only hidden.
    QPointer<QMessageBox> box = messages.presenter().openBoxes().first();
    if (how == QLatin1String("withdraw")) {
        messages.WithdrawQuestion(id);
        QVERIFY(messages.presenter().openBoxes().isEmpty());
        QVERIFY(!box || !box->isVisible());
        QCOMPARE(answers, 0);
        return;
    }
    if (how == QLatin1String("unknown")) {
        // id + 1 was never handed out and 0 is not a valid id, so neither call touches the open
        // question.
        messages.WithdrawQuestion(id + 1);
        messages.WithdrawQuestion(0);
        QCOMPARE(messages.presenter().openBoxes().size(), 1);
        QVERIFY(box && box->isVisible());
        return;
    }
    // With the context destroyed before the click, the box still closes but the callback is not
    // called.
    context.reset();
    box->defaultButton()->click();
    QCOMPARE(answers, 0);
    QVERIFY(messages.presenter().openBoxes().isEmpty());
}

void TestWidgetMessages::answerMayAskAgain()
{
    WidgetMessages messages;
    int asked = 0;
    // The std::function refers to itself through the captured reference, so each answer can ask
    // the same question again; again outlives every box this test opens.
    std::function<void(bool)> again = [&](bool) {
        if (++asked < 3)
            messages.AskYesNo(QStringLiteral("Igen?"), nullptr, again);
    };
    messages.AskYesNo(QStringLiteral("Igen?"), nullptr, again);
    // Each click answers the box on screen. The first two answers ask again, so the loop finds
    // exactly one box each time, and the third answer brings asked to 3 and stops.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(messages.presenter().openBoxes().size(), 1);
        buttonNamed(*messages.presenter().openBoxes().first(), QStringLiteral("Nej"))->click();
    }
    QCOMPARE(asked, 3);
    QVERIFY(messages.presenter().openBoxes().isEmpty());
}

// A server that sends ever new error texts cannot pile up windows; what
// gives way is the oldest information box, never an open question while
// there is an information box to close.
void TestWidgetMessages::boxesOnScreenAreBounded_data()
{
    QTest::addColumn<bool>("questionFirst");
    QTest::newRow("information boxes only") << false;
    QTest::newRow("a question asked first stays") << true;
}

void TestWidgetMessages::boxesOnScreenAreBounded()
{
    QFETCH(bool, questionFirst);

    // Only this test's boxes are windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Boxes deleted late by earlier tests are flushed first, so the count of top-level widgets
    // below sees only this test's boxes.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    WidgetMessages messages;
    if (questionFirst)
        messages.AskYesNo(QStringLiteral("Redigera serverinställningarna?"), nullptr, [](bool) {});
    // Three times the cap, so the older boxes must give way again and again.
    const int sent = MessagePresenter::MaxOpenBoxes * 3;
    for (int i = 0; i < sent; ++i)
        messages.ShowInfoMessage(QStringLiteral("Servern svarade med följande fel: %1").arg(i));
    const QStringList open = openTexts(messages);
    QCOMPARE(open.size(), MessagePresenter::MaxOpenBoxes);
    // The newest text is always last in open order.
    QCOMPARE(open.last(), QStringLiteral("Servern svarade med följande fel: %1").arg(sent - 1));
    QCOMPARE(open.contains(QStringLiteral("Redigera serverinställningarna?")), questionFirst);
    for (QMessageBox* box : messages.presenter().openBoxes())
        QVERIFY(box->isVisible());
    // The ones that gave way are gone, not merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), MessagePresenter::MaxOpenBoxes);
}

// With only questions on screen the oldest one gives way; its asker hears
// "no" (so that a flag such as "the speech question is open" is cleared)
// and may ask again. An information box on screen gives way first.
void TestWidgetMessages::questionThatGivesWayIsAnsweredNo_data()
{
    QTest::addColumn<bool>("infoOnScreen");
    QTest::addColumn<QString>("answers"); // of the first question
    QTest::newRow("questions only: the oldest is answered no") << false << "0";
    QTest::newRow("an information box gives way first") << true << "";
}

void TestWidgetMessages::questionThatGivesWayIsAnsweredNo()
{
    QFETCH(bool, infoOnScreen);
    QFETCH(QString, answers);

    WidgetMessages messages;
    QString first;
    bool firstOpen = true; // the asker's own "open" flag
    int others = 0;
    messages.AskYesNo(QStringLiteral("Fråga 0?"), nullptr, [&](bool yes) {
        first += yes ? QLatin1Char('1') : QLatin1Char('0');
        firstOpen = false;
    });
    // With an information box on screen, one fewer question fills the screen: question 0, the box
    // and the rest make MaxOpenBoxes.
    const int questions = MessagePresenter::MaxOpenBoxes - (infoOnScreen ? 1 : 0);
    if (infoOnScreen)
        messages.ShowInfoMessage(QStringLiteral("Information"));
    for (int i = 1; i < questions; ++i)
        messages.AskYesNo(QStringLiteral("Fråga %1?").arg(i), nullptr, [&](bool) { ++others; });
    QCOMPARE(messages.presenter().openBoxes().size(), MessagePresenter::MaxOpenBoxes);

    messages.AskYesNo(QStringLiteral("Den nya frågan?"), nullptr, [&](bool) { ++others; });
    // Lets queued work from the box that gave way run before the checks.
    QCoreApplication::processEvents();
    const QStringList open = openTexts(messages);
    QCOMPARE(open.size(), MessagePresenter::MaxOpenBoxes);
    QCOMPARE(open.last(), QStringLiteral("Den nya frågan?"));
    QCOMPARE(open.contains(QStringLiteral("Fråga 0?")), infoOnScreen);
    // The information box is never on screen in the first row, and in the second row it is the box
    // that gives way.
    QCOMPARE(open.contains(QStringLiteral("Information")), false);
    QCOMPARE(first, answers);
    QCOMPARE(firstOpen, infoOnScreen);
    // Only question 0 may be answered; the newer questions stay open and silent.
    QCOMPARE(others, 0);
    if (!infoOnScreen) {
        // Asked again, it is shown again.
        messages.AskYesNo(QStringLiteral("Fråga 0?"), nullptr, [&](bool) { firstOpen = false; });
        QVERIFY(openTexts(messages).contains(QStringLiteral("Fråga 0?")));
    }
}

void TestWidgetMessages::boxGoneWithItsWindow()
{
    // The window is held so it can be destroyed while both boxes are open.
    auto window = std::make_unique<QWidget>();
    WidgetMessages messages(window.get());
    int answers = 0;
    messages.AskYesNo(QStringLiteral("Fortsätta?"), nullptr, [&](bool) { ++answers; });
    messages.ShowInfoMessage(QStringLiteral("Information"));
    QCOMPARE(messages.presenter().openBoxes().size(), 2);
    // Destroying the parent takes its child boxes with it. The presenter drops them, and the
    // question is not answered.
    window.reset();
    QVERIFY(messages.presenter().openBoxes().isEmpty());
    QCOMPARE(answers, 0);
    // Shown again afresh, without its window.
    messages.setDialogParent(nullptr);
    messages.ShowInfoMessage(QStringLiteral("Information"));
    QCOMPARE(messages.presenter().openBoxes().size(), 1);
}

void TestWidgetMessages::standardButtonsAreSwedish_data()
{
    // Each row maps a standard button to the caption it must carry.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << "Ja";
    QTest::newRow("No") << int(QMessageBox::No) << "Nej";
    QTest::newRow("Ok") << int(QMessageBox::Ok) << "OK";
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Avbryt";
}

void TestWidgetMessages::standardButtonsAreSwedish()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    // static, so the translation is installed once for the whole run and not for each data row.
    // Its result tells whether Qt's catalogue was loaded, and that gates the check below.
    static const bool catalogue = InstallSwedishTranslation(*qApp);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Varning"), QStringLiteral("x"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    // Button captions are checked whether or not the catalogue was loaded.
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), caption);
    if (catalogue) // Qt's own texts come from its Swedish catalogue
        QVERIFY(QCoreApplication::translate("QFontDialog", "Select Font") != QLatin1String("Select Font"));
}

// The widget tests need a QApplication, which this macro creates.
QTEST_MAIN(TestWidgetMessages)
#include "test_widgetmessages.moc"
