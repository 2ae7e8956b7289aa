#include "platform/SessionEvents.h"

#include "platform/WindowMessages.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace tesk {

static_assert(winmsg::QueryEndSession == WM_QUERYENDSESSION);
static_assert(winmsg::EndSession == WM_ENDSESSION);

// Windows asks every top-level window whether the session may end
// (WM_QUERYENDSESSION) and then tells each the outcome (WM_ENDSESSION). The
// query only lets a later close through: another program may still cancel
// the log-off; WM_ENDSESSION with FALSE says that it was, and the program
// then goes back to hiding on a close. The end itself must be handled while
// the message is being answered, since Windows may end the process as soon
// as it returns.
//
// Qt answers both messages itself afterwards (the query "may go on" unless
// something cancels it); the filter only listens. Qt's own report of the
// query (a commit-data request) is not used here: the filter sees the
// messages first, and one source keeps each signal single.
struct SessionEvents::Private : QAbstractNativeEventFilter {
    SessionEvents* owner = nullptr;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG" || !message)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION || msg->message == WM_ENDSESSION)
            owner->HandleWindowMessage(msg->message, msg->wParam);
        return false;
    }
};

SessionEvents::SessionEvents(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->owner = this;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(d.get());
}

SessionEvents::~SessionEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}

} // namespace tesk
