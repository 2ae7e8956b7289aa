// One message through the dispatcher, with the call-list model behind it:
// whatever arrives, the model stays consistent and nothing crashes. The
// same message through the pass engine with the dispatcher's order of
// commands must hand over the same frames in the same order as cutting each
// frame out and searching again from the start, wherever frames do not
// overlap.

#include "FuzzSupport.h"

#include "display/connection/AnnouncerPort.h"
#include "display/connection/CallListModel.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/ServerConnection.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace tesk;
using namespace tesk::fuzz;

namespace {

// Checks what the dispatcher hands the announcer against the model.
class CheckingAnnouncer : public AnnouncerPort {
public:
    explicit CheckingAnnouncer(CallListModel& model)
        : m_model(model)
    {
    }
    void SyncSayList() override {}
    void AnnounceCallList(int CallerCount, int PreviousCallerCount) override
    {
        TESK_FUZZ_CHECK(CallerCount == m_model.callerCount());
        TESK_FUZZ_CHECK(PreviousCallerCount >= 0);
        int previousIx = std::numeric_limits<int>::min();
        for (const auto& call : m_model.CallList) {
            TESK_FUZZ_CHECK(call->CallIX >= previousIx);
            previousIx = call->CallIX;
        }
    }

private:
    CallListModel& m_model;
};

bool Refused(const QString& command, const FrameCut& frame)
{
    return command == cmd::RETSERVERVERSION && !ServerConnection::IsServerVersionAccepted(frame.field(1));
}

bool Blank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// The passes as plainly as they can be written: each command of `order`
// (the dispatcher's; an empty name is the error check) cuts its first frame
// out of the text, and passes repeat while the text changes.
QStringList ReferencePasses(QString text, const QStringList& order)
{
    QStringList handled;
    for (;;) {
        const QString passStart = text;
        for (const QString& command : order) {
            if (command.isEmpty()) {
                const qsizetype p = text.indexOf(cmd::ErrorMark);
                if (p >= 0) {
                    handled << QStringLiteral("check|") + text.mid(p);
                    return handled;
                }
                continue;
            }
            const auto frame = FindFrame(text, command);
            if (!frame)
                continue;
            RemoveFrame(text, *frame);
            handled << command + QLatin1Char('|') + frame->cut;
            if (Refused(command, *frame))
                return handled;
        }
        if (Blank(text) || text == passStart)
            return handled;
    }
}

QStringList EnginePasses(const QString& text, const QStringList& order)
{
    QStringList handled;
    std::vector<MessageHandler> handlers;
    for (const QString& command : order) {
        if (command.isEmpty()) {
            handlers.emplace_back([&handled](const QString& rest) {
                const qsizetype p = rest.indexOf(cmd::ErrorMark);
                if (p < 0)
                    return HandlerResult::Continue;
                handled << QStringLiteral("check|") + rest.mid(p);
                return HandlerResult::Stop;
            });
            continue;
        }
        handlers.push_back(OnFrame(command, [&handled, command](const FrameCut& frame) {
            handled << command + QLatin1Char('|') + frame.cut;
            return Refused(command, frame) ? HandlerResult::Stop : HandlerResult::Continue;
        }));
    }
    RunMessagePasses(text, handlers);
    return handled;
}

// Whether the message is made of frames that a server could send, with
// stray text between them: no two frames overlap, no frame tag or currency
// sign stands outside a frame, and no capital letter touches a frame from
// outside (deleting a frame could otherwise join the text around it into a
// new tag or "ERROR:").
bool FramesApart(const QString& text, const QStringList& order)
{
    std::vector<std::pair<qsizetype, qsizetype>> frames; // start, end
    for (const QString& command : order) {
        if (command.isEmpty())
            continue;
        qsizetype from = 0;
        while (const auto frame = FindFrame(text, command, from)) {
            frames.emplace_back(frame->position, frame->position + frame->removeLength);
            from = frame->position + frame->removeLength;
        }
    }
    std::sort(frames.begin(), frames.end());
    const auto capital = [&text](qsizetype i) {
        return i >= 0 && i < text.size() && text.at(i) >= QLatin1Char('A') && text.at(i) <= QLatin1Char('Z');
    };
    qsizetype end = 0;
    for (const auto& [start, stop] : frames) {
        if (start < end)
            return false;
        if (text.mid(end, start - end).contains(FrameChar))
            return false;
        if ((start > end && capital(start - 1)) || capital(stop))
            return false;
        end = stop;
    }
    return !text.mid(end).contains(FrameChar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    // Everything fresh per input, so that a crash replays from the input
    // alone (settings answers and client data change the store and identity).
    test::QuietDispatcher<CheckingAnnouncer> d;
    d.dispatcher.setVersionCheck([](const QString& version) { return ServerConnection::IsServerVersionAccepted(version); });

    const QString text = FromAnsi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    d.dispatcher.HandleServerMessage(text);

    // The order is the dispatcher's own table, so a command added to it or
    // moved in it is modelled too.
    const QStringList order = d.dispatcher.passOrder();
    TESK_FUZZ_CHECK(order.count(QString()) == 1);
    if (FramesApart(text, order))
        TESK_FUZZ_CHECK(EnginePasses(text, order) == ReferencePasses(text, order));

    TESK_FUZZ_CHECK(d.model.callerCount() >= 0);
    for (const auto& call : d.model.CallList) {
        TESK_FUZZ_CHECK(call != nullptr);
        TESK_FUZZ_CHECK(d.model.findCall(call->CallLopnr) != nullptr);
    }
    return 0;
}
