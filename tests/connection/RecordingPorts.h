/*
 * Test doubles for the ports that the connection and dispatcher call. Each double writes its calls
 * into one QStringList it holds by reference, so a test can check the order of boxes, dialog tabs
 * and announcements together. The dialog double keeps the page and visibility it was given and
 * answers queries from them. The message double logs first and then passes each call on to
 * RecordingMessages. The announcer double can be told to throw.
 */
#pragma once

#include "display/connection/AnnouncerPort.h"
#include "display/connection/CallListModel.h"
#include "display/connection/SystemRegisterPort.h"

#include "RecordingMessages.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

namespace tesk::test {

// Gives each page the name that SetTabs logs; a value outside these cases yields an empty string.
inline QString PageName(SysRegPage page)
{
    switch (page) {
    case SysRegPage::tsServersettings: return QStringLiteral("tsServersettings");
    case SysRegPage::tsClientSettings: return QStringLiteral("tsClientSettings");
    case SysRegPage::tsVoice: return QStringLiteral("tsVoice");
    case SysRegPage::tsOvrigtShow: return QStringLiteral("tsOvrigtShow");
    case SysRegPage::tsWallScreen: return QStringLiteral("tsWallScreen");
    }
    return {};
}

// Writes every call to the dialog into one shared log, so a test sees the
// order of box, tabs and dialog together with the other ports.
class RecordingSystemRegister : public SystemRegisterPort {
public:
    explicit RecordingSystemRegister(QStringList& log)
        : m_log(log)
    {
    }

    bool visible = false;
    SysRegPage page = SysRegPage::tsServersettings;
    std::function<void()> onShowModal; // runs "inside" the modal dialog

    void SetTabs(SysRegPage p) override
    {
        page = p;
        m_log << QStringLiteral("SetTabs(%1)").arg(PageName(p));
    }
    SysRegPage currentPage() const override { return page; }
    bool isVisible() const override { return visible; }
    // Every call is logged, even when the dialog is already visible. The hook runs only when the
    // dialog is not marked visible, and stands for whatever happens while a modal dialog would be
    // open.
    void ShowModalUnlessVisible() override
    {
        m_log << QStringLiteral("ShowModal");
        if (!visible && onShowModal)
            onShowModal();
    }
    void ApplyAllResources(const QString& frame) override { m_log << QStringLiteral("ApplyAllResources(%1)").arg(frame); }
    void ApplyStationResources(const QString& frame) override
    {
        m_log << QStringLiteral("ApplyStationResources(%1)").arg(frame);
    }
    void setHintPanelVisible(bool v) override { m_log << QStringLiteral("HintPanel(%1)").arg(v ? 1 : 0); }

private:
    QStringList& m_log;
};

// Records messages and also writes them into the shared log.
class LoggingMessages : public RecordingMessages {
public:
    explicit LoggingMessages(QStringList& log)
        : m_log(log)
    {
    }
    std::function<void()> onInfo; // runs "inside" the modal box

    void ShowInfoMessage(const QString& text) override
    {
        m_log << QStringLiteral("Info(%1)").arg(text);
        RecordingMessages::ShowInfoMessage(text);
        // The hook runs after the text is logged and recorded, so code inside it already sees this
        // message.
        if (onInfo)
            onInfo();
    }
    QuestionId AskYesNo(const QString& text, const QObject* context, Answer answer) override
    {
        m_log << QStringLiteral("Ask(%1)").arg(text);
        return RecordingMessages::AskYesNo(text, context, std::move(answer));
    }
    void WithdrawQuestion(QuestionId id) override
    {
        m_log << QStringLiteral("Withdraw(%1)").arg(id);
        RecordingMessages::WithdrawQuestion(id);
    }

private:
    QStringList& m_log;
};

class RecordingAnnouncer : public AnnouncerPort {
public:
    RecordingAnnouncer(QStringList& log, CallListModel& model)
        : m_log(log)
        , m_model(model)
    {
    }

    // Logs the size of the model's call list at the moment of the call, read through the held
    // model reference.
    void SyncSayList() override { m_log << QStringLiteral("SyncSayList(%1)").arg(m_model.CallList.size()); }
    bool throwOnAnnounce = false;

    void AnnounceCallList(int CallerCount, int PreviousCallerCount) override
    {
        // Throws before logging, so a failed announcement leaves no Announce entry in the log.
        if (throwOnAnnounce)
            throw std::runtime_error("announcer failed");
        m_log << QStringLiteral("Announce(%1,%2)").arg(CallerCount).arg(PreviousCallerCount);
    }

private:
    QStringList& m_log;
    CallListModel& m_model;
};

// What a dispatcher talks to, recorded into one log: the model it builds,
// the boxes, the dialog and the announcer.
struct RecordedPorts {
    // Declared before the ports, which bind references to the model and log when they are built;
    // members initialise in declaration order, so moving these below would hand the ports objects
    // not yet constructed.
    CallListModel model;
    QStringList log;
    LoggingMessages messages{log};
    RecordingSystemRegister systemRegister{log};
    RecordingAnnouncer announcer{log, model};
};

} // namespace tesk::test
