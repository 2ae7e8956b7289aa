/*
 * Parses a CURRENTLIST payload into resources with their waiting calls, a count of the calls, and
 * a balloon text naming each caller with its resource. The payload is cut after each record-end
 * marker. Each record's first four colon-separated fields give the name, number, colour and index.
 * Any text between the callers' open and close markers holds the calls as groups of seven
 * tilde-separated fields.
 */
#include "display/connection/CallListParser.h"

#include "protocol/TextHelpers.h"
#include "protocol/DateTimeValue.h"

#include <QList>

namespace tesk {
namespace {

// The record view keeps this marker at its end, so the callers' close marker is always found
// inside the record.
const QString kRecordEnd = QStringLiteral("%\u00A4:");
const QString kCallersOpen = QStringLiteral("\u00A4%");
const QString kCallersClose = QStringLiteral("%\u00A4");

// The first `count` fields of `text` split at `sep`, trimmed; missing ones
// are empty. Reads only as far as it needs to.
template <int N>
void LeadingFields(QStringView text, QChar sep, QStringView (&out)[N])
{
    qsizetype start = 0;
    for (int i = 0; i < N; ++i) {
        // Once the last separator has been used, start lies past the end, so the remaining fields
        // are empty. For "a:b" with four fields, the result is "a", "b", empty, empty.
        if (start > text.size()) {
            out[i] = {};
            continue;
        }
        qsizetype end = text.indexOf(sep, start);
        if (end < 0)
            end = text.size();
        out[i] = TrimBlankView(text.mid(start, end - start));
        start = end + 1;
    }
}

} // namespace

ParsedCallList ParseCurrentList(QStringView payload)
{
    ParsedCallList result;
    const QString kallarPa = QStringLiteral(" kallar p\u00E5 ");
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = payload.indexOf(kRecordEnd, pos);
        // Any text after the last end marker is ignored.
        if (end < 0)
            break;
        const QStringView record = payload.mid(pos, end + kRecordEnd.size() - pos);
        pos = end + kRecordEnd.size();

        QStringView head[4];
        LeadingFields(record, QLatin1Char(':'), head);
        // An empty name ends the whole parse, so later records are dropped too.
        if (head[0].isEmpty())
            break;

        auto call = std::make_unique<TCallObject>();
        call->CallName = head[0].toString();
        call->CallLopnr = ReadInt(head[1], 0);
        call->CallColour = static_cast<TColor>(ReadInt(head[2], 0));
        call->CallIX = ReadInt(head[3], 0);

        // The record always holds "%¤" (it ends with "%¤:"); without a "¤%"
        // before it the call simply has no callers.
        const qsizetype open = record.indexOf(kCallersOpen);
        const qsizetype close = record.indexOf(kCallersClose);
        // A close marker that lies before the end of the open marker leaves the resource with no
        // calls.
        if (open >= 0 && close >= open + kCallersOpen.size()) {
            const QStringView callers = record.mid(open + kCallersOpen.size(), close - open - kCallersOpen.size());
            const QList<QStringView> fields = callers.split(QLatin1Char('~'));
            // A field index past the split reads as empty, so a short last group gets empty
            // values.
            auto field = [&fields](qsizetype i) { return i < fields.size() ? TrimBlankView(fields.at(i)) : QStringView(); };
            // Each group of seven is one call, and the first empty name stops the scan. With
            // "A~1~…" and a second group "B~2~…", A is read from fields 0–6 and B from fields
            // 7–13.
            for (qsizetype j = 0;; j += 7) {
                const QStringView name = field(j);
                if (name.isEmpty())
                    break;
                auto caller = std::make_unique<TCaller>();
                caller->CallerName = name.toString();
                caller->CallerLopnr = ReadInt(field(j + 1), 0);
                caller->CallTimeStamp = ParseWireDateTime(field(j + 2).toString());
                caller->CallerColour = static_cast<TColor>(ReadInt(field(j + 3), 0));
                caller->CallComingLopnr = ReadInt(field(j + 4), 0);
                caller->CallComingTimeStamp = ParseWireDateTime(field(j + 5).toString());
                caller->CallComingName = field(j + 6).toString();
                result.BalloonText += caller->CallerName + kallarPa + call->CallName + QStringLiteral(", \r");
                call->CurrentCallList.push_back(std::move(caller));
                ++result.CallerCount;
            }
        }
        // A resource is kept even when it has no calls.
        result.CallList.push_back(std::move(call));
    }
    return result;
}

} // namespace tesk
