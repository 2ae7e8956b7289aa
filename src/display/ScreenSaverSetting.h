#pragma once

#include <memory>

namespace tesk {

class ScreenSaverInhibitor;
class SettingsStore;

// TESK/PreventScreenSaver (default off) kept in force: read again whenever
// it may have changed (at start, when the server's copies have settled for
// a connection, after the settings dialog), and let go at the end.
class ScreenSaverSetting {
public:
    explicit ScreenSaverSetting(SettingsStore& settings);
    ~ScreenSaverSetting();

    void Apply();
    void Release();
    bool isPrevented() const;

private:
    SettingsStore& m_settings;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
};

} // namespace tesk
