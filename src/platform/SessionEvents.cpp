#include "platform/SessionEvents.h"

#include "platform/WindowMessages.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace tesk {

void SessionEvents::HandleWindowMessage(quint32 message, quintptr wParam)
{
    switch (ClassifyWindowMessage(message, wParam)) {
    case WindowMessageMeaning::SessionEndQueried:
        // Sent to each of the program's windows: the slot is idempotent.
        Q_EMIT sessionEndQueried();
        break;
    case WindowMessageMeaning::SessionEnding:
        if (!m_ended) {
            m_ended = true;
            Q_EMIT sessionEnding();
        }
        break;
    case WindowMessageMeaning::SessionEndCancelled:
        if (!m_ended)
            Q_EMIT sessionEndCancelled();
        break;
    default:
        break;
    }
}

void SessionEvents::connectSessionManager()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            Q_EMIT sessionEndQueried();
        });
        // When the session really ends, Qt quits the application (Windows'
        // WM_ENDSESSION, the session manager's "die"); the window must still
        // end properly and store its place before the process goes.
        connect(app, &QCoreApplication::aboutToQuit, this, &SessionEvents::sessionEnding);
    }
}

} // namespace tesk
