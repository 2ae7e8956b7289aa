#include "protocol/Framing.h"

#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"

#include <algorithm>
#include <utility>

namespace tesk {

QString OpeningTag(const QString& command)
{
    return FrameChar + command + QLatin1Char(':');
}

QString ClosingTag(const QString& command)
{
    return QLatin1Char(':') + command + FrameChar;
}

QString ComposeFrame(const QString& command, const QStringList& fields)
{
    return OpeningTag(command) + fields.join(QLatin1Char(':')) + ClosingTag(command);
}

bool FitsOneField(const QString& value)
{
    return !value.contains(QLatin1Char(':')) && !value.contains(FrameChar) && FitsAnsi(value);
}

QString FrameCut::field(int k) const
{
    return GetField(cut, k, QLatin1Char(':'));
}

QString FrameCut::payload(const QString& command) const
{
    return cut.mid(OpeningTag(command).size());
}

namespace {

std::optional<FrameCut> FindTags(const QString& text, const QString& open, const QString& close, qsizetype from)
{
    const qsizetype r = text.indexOf(open, from);
    if (r < 0)
        return std::nullopt;
    // The closing tag that follows the opening one (it may share the
    // opening tag's ":" when the payload is empty). A stray closing tag
    // earlier in the text would otherwise give an empty cut that a handler
    // would read as a frame without fields.
    const qsizetype s = text.indexOf(close, r + open.size() - 1);
    if (s < 0)
        return std::nullopt;
    FrameCut frame;
    frame.position = r;
    frame.cut = text.mid(r, s - r + 1);
    frame.removeLength = s - r + close.size();
    return frame;
}

} // namespace

std::optional<FrameCut> FindFrame(const QString& text, const QString& command, qsizetype from)
{
    return FindTags(text, OpeningTag(command), ClosingTag(command), from);
}

void RemoveFrame(QString& text, const FrameCut& frame)
{
    text.remove(frame.position, frame.removeLength);
}

namespace {

// Walks the frames of one command through the message, each search going on
// where the last frame ended. Once a search fails, the command has no
// further frames: nothing is ever added to the text.
class FrameCursor {
public:
    explicit FrameCursor(const QString& command)
        : m_open(OpeningTag(command)), m_close(ClosingTag(command))
    {
    }
    std::optional<FrameCut> next(const QString& text)
    {
        if (m_done)
            return std::nullopt;
        auto frame = FindTags(text, m_open, m_close, m_from);
        if (frame)
            m_from = frame->position + frame->removeLength;
        else
            m_done = true;
        return frame;
    }

private:
    QString m_open;
    QString m_close;
    qsizetype m_from = 0;
    bool m_done = false;
};

// The text less the given stretches (start, length), in their order of
// position; stretches that overlap are cut once.
QString TextWithout(const QString& text, std::vector<std::pair<qsizetype, qsizetype>> cuts)
{
    std::sort(cuts.begin(), cuts.end());
    QString rest;
    rest.reserve(text.size());
    qsizetype kept = 0;
    for (const auto& [start, length] : cuts) {
        if (start > kept)
            rest += QStringView(text).mid(kept, start - kept);
        kept = std::max(kept, start + length);
    }
    if (kept < text.size())
        rest += QStringView(text).mid(kept);
    return rest;
}

} // namespace

int RunMessagePasses(const QString& text, const std::vector<MessageHandler>& handlers)
{
    std::vector<FrameCursor> cursors;
    cursors.reserve(handlers.size());
    for (const MessageHandler& h : handlers)
        cursors.emplace_back(h.command());
    std::vector<std::pair<qsizetype, qsizetype>> firstPassCuts;

    for (int pass = 1;; ++pass) {
        bool handled = false;
        for (std::size_t i = 0; i < handlers.size(); ++i) {
            const MessageHandler& h = handlers[i];
            if (h.isCheck()) {
                if (pass > 1)
                    continue;
                QString rest = TextWithout(text, firstPassCuts);
                if (h.check(rest) == HandlerResult::Stop)
                    return pass;
                continue;
            }
            const std::optional<FrameCut> frame = cursors[i].next(text);
            if (!frame)
                continue;
            handled = true;
            if (pass == 1)
                firstPassCuts.emplace_back(frame->position, frame->removeLength);
            if (h.handle(*frame) == HandlerResult::Stop)
                return pass;
        }
        if (!handled)
            return pass - 1;
    }
}

} // namespace tesk
