#pragma once

#include <QHashFunctions>
#include <QString>

namespace tesk {

// A setting's address: section and key.
struct SettingKey {
    QString section;
    QString key;

    bool operator==(const SettingKey&) const = default;
};

inline size_t qHash(const SettingKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.section, k.key);
}

} // namespace tesk
