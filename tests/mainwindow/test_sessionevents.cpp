// What the session manager says reaches the window as the right step: its
// query may still be cancelled, only the real end ends the program.

#include "platform/SessionEvents.h"
#include "platform/WindowMessages.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSignalSpy>
#include <QTest>

using namespace tesk;

class TestSessionEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queryIsOnlyAQuery()
    {
        SessionEvents events;
        QSignalSpy queried(&events, &SessionEvents::sessionEndQueried);
        QSignalSpy ending(&events, &SessionEvents::sessionEnding);
        // Qt's commit-data request, as the session manager's query arrives.
        // The handler never touches the manager, so storage of its size will do.
        alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
        QVERIFY(QMetaObject::invokeMethod(qApp, "commitDataRequest", Qt::DirectConnection,
                                          QGenericArgument("QSessionManager&", manager)));
        QCOMPARE(queried.count(), 1);
        QCOMPARE(ending.count(), 0);
    }

    // The platform's messages as the Windows filter hands them over, in
    // order: Q query, E end confirmed (WM_ENDSESSION TRUE), C cancelled
    // (WM_ENDSESSION FALSE), O another message.
    void windowMessages_data()
    {
        QTest::addColumn<QString>("messages");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("endings");
        QTest::addColumn<int>("cancellations");
        QTest::newRow("query") << "Q" << 1 << 0 << 0;
        QTest::newRow("query, then the end") << "QE" << 1 << 1 << 0;
        QTest::newRow("query, then cancelled") << "QC" << 1 << 0 << 1;
        QTest::newRow("cancelled, queried again, cancelled again") << "QCQC" << 2 << 0 << 2;
        QTest::newRow("the end reported to two windows counts once") << "QEE" << 1 << 1 << 0;
        QTest::newRow("nothing is cancelled after the end") << "QEC" << 1 << 1 << 0;
        QTest::newRow("other messages say nothing") << "O" << 0 << 0 << 0;
    }

    void windowMessages()
    {
        QFETCH(QString, messages);
        QFETCH(int, queries);
        QFETCH(int, endings);
        QFETCH(int, cancellations);
        SessionEvents events;
        QSignalSpy queried(&events, &SessionEvents::sessionEndQueried);
        QSignalSpy ending(&events, &SessionEvents::sessionEnding);
        QSignalSpy cancelled(&events, &SessionEvents::sessionEndCancelled);
        for (const QChar m : messages) {
            if (m == QLatin1Char('Q'))
                events.HandleWindowMessage(winmsg::QueryEndSession, 0);
            else if (m == QLatin1Char('E'))
                events.HandleWindowMessage(winmsg::EndSession, 1);
            else if (m == QLatin1Char('C'))
                events.HandleWindowMessage(winmsg::EndSession, 0);
            else
                events.HandleWindowMessage(winmsg::SysCommand, winmsg::ScreenSave);
        }
        QCOMPARE(queried.count(), queries);
        QCOMPARE(ending.count(), endings);
        QCOMPARE(cancelled.count(), cancellations);
    }

    void applicationQuittingIsTheEnd()
    {
        SessionEvents events;
        QSignalSpy queried(&events, &SessionEvents::sessionEndQueried);
        QSignalSpy ending(&events, &SessionEvents::sessionEnding);
        // What Qt does at the real end of the session (Windows' WM_ENDSESSION,
        // the session manager's "die").
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(ending.count(), 1);
        QCOMPARE(queried.count(), 0);
    }
};

QTEST_MAIN(TestSessionEvents)
#include "test_sessionevents.moc"
