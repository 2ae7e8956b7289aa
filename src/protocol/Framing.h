#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace tesk {

inline constexpr QChar FrameChar = QChar(0x00A4); // "¤"

QString OpeningTag(const QString& command); // "¤CMD:"
QString ClosingTag(const QString& command); // ":CMD¤"

// The whole frame as one text: opening tag, fields joined by ":", closing tag.
QString ComposeFrame(const QString& command, const QStringList& fields);

// Whether the value crosses the wire whole as one field: it holds neither
// ":" nor "¤", and the code page has every one of its characters.
bool FitsOneField(const QString& value);

// One frame found in a message text. `cut` runs from the opening tag through
// the ":" that begins the closing tag, so field k (from 1) is GetField(cut, k, ':').
struct FrameCut {
    qsizetype position = 0;      // of the opening tag, 0-based
    qsizetype removeLength = 0;  // characters to delete to remove the frame
    QString cut;

    QString field(int k) const;
    // The cut without its opening tag (it keeps the closing ":").
    QString payload(const QString& command) const;
};

// The first opening tag at or after `from` and the first closing tag after
// it (case-sensitive). None when either tag is missing.
std::optional<FrameCut> FindFrame(const QString& text, const QString& command, qsizetype from = 0);

// Deletes the frame from the text; what stands before and after stays.
void RemoveFrame(QString& text, const FrameCut& frame);

// The pass engine of a dispatcher.
//
// A dispatcher handles its commands in a fixed order, at most one frame of
// each per pass, and runs passes while they handle something: in pass k each
// command gets its k-th frame, so frames are handled in the table's order of
// commands, and two frames of one command in their order of arrival.
// A check of the text (the error report) runs in the first pass only, on the
// text less the frames that the first pass handled before it. A handler or
// check that returns Stop ends the whole message. Leftovers (unknown
// commands, stray text) are dropped silently.
//
// Every command's frames are found by a cursor of its own that only moves
// forward over the message, so a message costs time in proportion to its
// length, however many frames it holds. On text that a server sends this is
// the same as cutting each frame out of the text and searching again from
// the start. It differs only where frames of two commands overlap or nest (a
// frame inside another command's frame is still handled) and where deleting
// a frame would join the text on either side into a new tag or "ERROR:".
enum class HandlerResult { Continue, Stop };
using FrameHandler = std::function<HandlerResult(const FrameCut& frame)>;
// Gets its own copy of the text as it stands at that point of the first pass.
using TextCheck = std::function<HandlerResult(QString& text)>;

// One row of a dispatcher's table: the frames of one command, or a check of
// the text.
class MessageHandler {
public:
    MessageHandler(QString command, FrameHandler handle)
        : m_command(std::move(command)), m_handle(std::move(handle))
    {
    }
    template <typename Check>
        requires std::is_invocable_r_v<HandlerResult, Check&, QString&>
    MessageHandler(Check check)
        : m_check(std::move(check))
    {
    }

    bool isCheck() const { return static_cast<bool>(m_check); }
    const QString& command() const { return m_command; }
    HandlerResult handle(const FrameCut& frame) const { return m_handle(frame); }
    HandlerResult check(QString& text) const { return m_check(text); }

private:
    QString m_command;
    FrameHandler m_handle;
    TextCheck m_check;
};

// A row for the frames of `command`.
template <typename Handle>
MessageHandler OnFrame(const QString& command, Handle handle)
{
    return MessageHandler(command, FrameHandler(std::move(handle)));
}

// Runs the passes; returns how many ran: those that handled a frame, and the
// pass that a Stop ended, which counts even when nothing was handled in it
// (a check that stops the first pass before any frame returns 1).
int RunMessagePasses(const QString& text, const std::vector<MessageHandler>& handlers);

} // namespace tesk
