/*
 * Compares dotted version texts part by part as digit strings, so no part is ever converted to an
 * integer, and turns a dotted version into one number by dropping its dots.
 */
#include "common/VersionCompare.h"

#include "protocol/TextHelpers.h"

#include <QStringList>

#include <algorithm>

namespace tesk {

// Returns -1, 0 or 1. Parts are paired by position up to the longer list, and a missing part is
// empty, which equals "0" once zeros are stripped, so "1.0" and "1" compare equal.
int CompareDottedVersions(const QString& a, const QString& b)
{
    const QStringList pa = TrimBlank(a).split(QLatin1Char('.'));
    const QStringList pb = TrimBlank(b).split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Parts are compared as unsigned numbers of any length, so a huge
        // part never wraps round into a small one.
        QString x = i < pa.size() ? TrimBlank(pa.at(i)) : QString();
        QString y = i < pb.size() ? TrimBlank(pb.at(i)) : QString();
        // A part holding any non-digit becomes empty and so counts as zero. Stripping leading
        // zeros lets length decide first.
        auto normalise = [](QString& s) {
            for (const QChar c : s) {
                if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                    s.clear();
                    break;
                }
            }
            qsizetype zeros = 0;
            while (zeros < s.size() && s.at(zeros) == QLatin1Char('0'))
                ++zeros;
            s.remove(0, zeros);
        };
        normalise(x);
        normalise(y);
        // For "1.10" against "1.9", the second parts "10" and "9" differ in length (2 > 1), so the
        // result is 1.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        const int c = x.compare(y);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

// For "1.2.3", ReadInt reads "123".
int DotlessVersionNumber(const QString& version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    return ReadInt(digits, 0);
}

} // namespace tesk
