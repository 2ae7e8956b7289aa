/*
 * Names the event-label registry key and builds the label list from enumerated names.
 */
#include "platform/EventLabels.h"

#include "protocol/TextHelpers.h"

namespace tesk {

QString EventLabelsKey()
{
    return QStringLiteral("\\AppEvents\\EventLabels");
}

QStringList EventLabelList(const QStringList& enumerated)
{
    QStringList labels;
    for (const QString& name : enumerated) {
        // Order is kept; the first spelling wins over later case variants.
        if (IsBlank(name) || labels.contains(name, Qt::CaseInsensitive))
            continue;
        labels << name;
    }
    return labels;
}

} // namespace tesk
