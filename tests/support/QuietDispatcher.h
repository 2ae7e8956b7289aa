#pragma once

// A dispatcher run without a window, for the fuzz targets and the
// benchmarks: settings kept in memory (they run millions of messages; files
// would make them crawl), boxes only counted, no dialog. Header only, so
// that the fuzz build, which builds no test support, can use it.
//
//   QuietDispatcher<CountingAnnouncer> d;   // the announcer is made from d.model
//   d.dispatcher.HandleServerMessage(text);

#include "common/ClientIdentity.h"
#include "common/RegistryStore.h"
#include "common/SettingsStore.h"
#include "common/UserMessages.h"
#include "display/connection/CallListModel.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/SystemRegisterPort.h"

#include <QHash>
#include <QString>

namespace tesk::test {

// Both registry roots in memory, with the file layer's case-blind names.
class MemoryRegistry : public RegistryStore {
public:
    QString RegReadString(RegistryRoot root, const QString& subKey, const QString& valueName) override
    {
        return m_values.value(key(root, subKey, valueName));
    }
    bool RegValueExists(RegistryRoot root, const QString& subKey, const QString& valueName) override
    {
        return m_values.contains(key(root, subKey, valueName));
    }
    bool RegWriteString(RegistryRoot root, const QString& subKey, const QString& valueName,
                        const QString& value) override
    {
        m_values.insert(key(root, subKey, valueName), value);
        return true;
    }
    void clear() { m_values.clear(); }

private:
    static QString key(RegistryRoot root, const QString& subKey, const QString& valueName)
    {
        return QString::number(int(root)) + QLatin1Char('|') + subKey.toLower() + QLatin1Char('|')
            + valueName.toLower();
    }
    QHash<QString, QString> m_values;
};

// Boxes and questions are only counted; a question is never answered.
class SilentMessages : public UserMessages {
public:
    int shown = 0;
    void ShowInfoMessage(const QString&) override { ++shown; }
    QuestionId AskYesNo(const QString&, const QObject*, Answer) override
    {
        ++shown;
        return 0;
    }
    void WithdrawQuestion(QuestionId) override {}
    void ShowBalloon(const QString&, const QString&, const BalloonTarget&, int, int) override { ++shown; }
};

// Everything a dispatcher talks to, fresh with each object; `Announcer` is
// constructed from the model.
template <typename Announcer>
struct QuietDispatcher {
    MemoryRegistry registry;
    SettingsStore settings{registry, [] { return QStringLiteral("QUIET"); }};
    ClientIdentity identity{settings, {}};
    SilentMessages messages;
    NoSystemRegister systemRegister;
    CallListModel model;
    Announcer announcer{model};
    MessageDispatcher dispatcher{model, settings, identity, messages, systemRegister, announcer};
};

} // namespace tesk::test
