/*
 * Keeps a screen-saver inhibitor alive for the object's lifetime and drives it from one stored
 * flag. Apply sets it from the setting, Release clears it, and isPrevented reports the inhibitor's
 * state.
 */
#include "display/ScreenSaverSetting.h"

#include "common/SettingsStore.h"
#include "platform/ScreenSaverInhibitor.h"

namespace tesk {

ScreenSaverSetting::ScreenSaverSetting(SettingsStore& settings)
    : m_settings(settings)
    , m_inhibitor(std::make_unique<ScreenSaverInhibitor>(QStringLiteral("TESK Windows Vistor")))
{
}

// The destructor is defined here, where ScreenSaverInhibitor is complete, so the unique_ptr can
// delete it.
ScreenSaverSetting::~ScreenSaverSetting() = default;

void ScreenSaverSetting::Apply()
{
    m_inhibitor->setInhibited(m_settings.ReadBool(QStringLiteral("TESK"), QStringLiteral("PreventScreenSaver"), false));
}

void ScreenSaverSetting::Release()
{
    m_inhibitor->setInhibited(false);
}

bool ScreenSaverSetting::isPrevented() const
{
    return m_inhibitor->isInhibited();
}

} // namespace tesk
