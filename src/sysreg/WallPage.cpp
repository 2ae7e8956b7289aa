/*
 * Shows and stores the wall screen's options: waiting time on calls, escalation after some
 * minutes, night mode with its times and levels, and filling the board. load reads one value at a
 * time and gives up once a later load has taken over. save refuses unusable night times; otherwise
 * it writes all seven values as text. Each number or time field is enabled only while its check
 * box is ticked.
 */
#include "sysreg/WallPage.h"

#include "common/NightMode.h"
#include "common/SettingsStore.h"
#include "common/UserMessages.h"
#include "common/WallSettings.h"
#include "sysreg/FormValues.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tesk {

namespace {
const QString Section = QStringLiteral("TESK");
constexpr int kEscalateSuggested = 10; // shown while escalation is off
const QString NightTimesRefused = QStringLiteral("Ange nattlägets tider som TT:MM, till exempel 22:00 och 06:00.");

// A typed value outside the range is pulled to the nearest end when editing finishes, so 300 in
// the escalation box becomes 240 rather than reverting.
QSpinBox* Box(const QString& name, int low, int high, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

// Five characters hold exactly one time written as TT:MM, such as 22:00.
QLineEdit* TimeEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(QStringLiteral("TT:MM"));
    edit->setMaxLength(5);
    edit->setFixedWidth(60);
    return edit;
}
} // namespace

WallPage::WallPage(SettingsStore& settings, UserMessages& messages, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_messages(messages)
{
    setObjectName(QStringLiteral("tsWallScreen"));
    buildLayout();
    // The numbers matter only while their feature is on.
    connect(cbEscalate, &QCheckBox::toggled, seEscalateAfter, &QWidget::setEnabled);
    for (QWidget* w : std::initializer_list<QWidget*>{edNightFrom, edNightTo, seNightBrightness, seNightVolume})
        connect(cbNightMode, &QCheckBox::toggled, w, &QWidget::setEnabled);
    // The fields start disabled because toggled fires only on a change. When load leaves an
    // unticked box unticked, nothing is emitted, and the fields would otherwise stay enabled
    // beside it.
    seEscalateAfter->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{edNightFrom, edNightTo, seNightBrightness, seNightVolume})
        w->setEnabled(false);
}

void WallPage::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto* calls = new QGroupBox(QStringLiteral("Kallelser"), this);
    auto* callsLayout = new QVBoxLayout(calls);
    cbShowWaitingTime = new QCheckBox(QStringLiteral("Visa väntetid på obekräftade kallelser (t.ex. 13:21 · 7 min)"), calls);
    cbShowWaitingTime->setObjectName(QStringLiteral("cbShowWaitingTime"));
    callsLayout->addWidget(cbShowWaitingTime);
    auto* escalateLine = new QHBoxLayout;
    cbEscalate = new QCheckBox(QStringLiteral("Blinkande ram på kallelser som väntat längre än"), calls);
    cbEscalate->setObjectName(QStringLiteral("cbEscalate"));
    // The range starts at 1 because 0 is what save stores for escalation off; the box itself never
    // holds the off state.
    seEscalateAfter = Box(QStringLiteral("seEscalateAfter"), 1, 240, calls);
    escalateLine->addWidget(cbEscalate);
    escalateLine->addWidget(seEscalateAfter);
    escalateLine->addWidget(new QLabel(QStringLiteral("minuter"), calls));
    escalateLine->addStretch(1);
    callsLayout->addLayout(escalateLine);
    cbFillBoard = new QCheckBox(QStringLiteral("Fyll skärmen"), calls);
    cbFillBoard->setObjectName(QStringLiteral("cbFillBoard"));
    cbFillBoard->setToolTip(QStringLiteral("Kallelserna delar skärmen lika, upp till en fjärdedel var, med texten så stor som får plats"));
    callsLayout->addWidget(cbFillBoard);
    outer->addWidget(calls);

    auto* night = new QGroupBox(QStringLiteral("Nattläge"), this);
    auto* nightLayout = new QVBoxLayout(night);
    auto* timesLine = new QHBoxLayout;
    cbNightMode = new QCheckBox(QStringLiteral("Dämpa skärm och röst från"), night);
    cbNightMode->setObjectName(QStringLiteral("cbNightMode"));
    edNightFrom = TimeEdit(QStringLiteral("edNightFrom"), night);
    edNightTo = TimeEdit(QStringLiteral("edNightTo"), night);
    timesLine->addWidget(cbNightMode);
    timesLine->addWidget(edNightFrom);
    timesLine->addWidget(new QLabel(QStringLiteral("till"), night));
    timesLine->addWidget(edNightTo);
    timesLine->addStretch(1);
    nightLayout->addLayout(timesLine);
    auto* levels = new QHBoxLayout;
    // Both night levels share the lower bound NightMode::MinimumNightPercent and stop at 100
    // percent.
    seNightBrightness = Box(QStringLiteral("seNightBrightness"), NightMode::MinimumNightPercent, 100, night);
    seNightVolume = Box(QStringLiteral("seNightVolume"), NightMode::MinimumNightPercent, 100, night);
    levels->addWidget(new QLabel(QStringLiteral("Ljusstyrka:"), night));
    levels->addWidget(seNightBrightness);
    levels->addWidget(new QLabel(QStringLiteral("%   Röstvolym:"), night));
    levels->addWidget(seNightVolume);
    levels->addWidget(new QLabel(QStringLiteral("%"), night));
    levels->addStretch(1);
    nightLayout->addLayout(levels);
    outer->addWidget(night);
    outer->addStretch(1);
}

void WallPage::load(const LoadStillCurrent& stillCurrent)
{
    const WallSettings defaults;
    // Every read returns at once; should the dialog load again meanwhile
    // (a version answer, a tab picked), the later load takes over.
    const bool waiting = m_settings.ReadBool(Section, QStringLiteral("ShowWaitingTime"), defaults.ShowWaitingTime);
    // Each read is followed by this check: a load started meanwhile owns the controls, and this
    // one leaves the rest of them untouched.
    if (!stillCurrent())
        return;
    cbShowWaitingTime->setChecked(waiting);

    const int escalate =
        m_settings.ReadInt(Section, QStringLiteral("EscalateAfterMinutes"), defaults.EscalateAfterMinutes);
    if (!stillCurrent())
        return;
    cbEscalate->setChecked(escalate > 0);
    // A stored 0 or negative number means off: the box is unticked and the field suggests 10. A
    // stored 25 ticks the box and shows 25.
    seEscalateAfter->setValue(escalate > 0 ? escalate : kEscalateSuggested);

    const QString from = ReadNightTime(m_settings, QStringLiteral("NightFrom"), defaults.NightFrom);
    if (!stillCurrent())
        return;
    const QString to = ReadNightTime(m_settings, QStringLiteral("NightTo"), defaults.NightTo);
    if (!stillCurrent())
        return;
    // Shown the way people write a time, whichever form is stored.
    auto shown = [](const QString& stored) {
        const std::optional<QTime> t = ParseNightTime(stored);
        // The stored off marker shows as an empty field, whatever the parse made of it.
        if (stored.trimmed() == NightOffSetting)
            return QString();
        // A stored time that parses is rewritten as HH:mm; text that does not parse is shown
        // exactly as stored.
        return t ? t->toString(QStringLiteral("HH:mm")) : stored;
    };
    edNightFrom->setText(shown(from));
    edNightTo->setText(shown(to));
    // On exactly when the board would find a night in them.
    cbNightMode->setChecked(ParseNightTime(from) && ParseNightTime(to));

    const int brightness =
        m_settings.ReadInt(Section, QStringLiteral("NightBrightness"), defaults.NightBrightness);
    if (!stillCurrent())
        return;
    // setValue clamps to the box's range, so a stored level outside it shows as the nearer bound
    // and is saved that way.
    seNightBrightness->setValue(brightness);
    const int volume = m_settings.ReadInt(Section, QStringLiteral("NightVolume"), defaults.NightVolume);
    if (!stillCurrent())
        return;
    seNightVolume->setValue(volume);

    const bool fill = m_settings.ReadBool(Section, QStringLiteral("FillBoard"), defaults.FillBoard);
    if (!stillCurrent())
        return;
    cbFillBoard->setChecked(fill);
}

bool WallPage::save()
{
    // Parsed even when night mode is off; the results are then unused, since the off marker is
    // stored instead.
    const std::optional<QTime> from = ParseNightTime(edNightFrom->text());
    const std::optional<QTime> to = ParseNightTime(edNightTo->text());
    // Only a ticked night mode with an unparseable time is refused, and then nothing at all is
    // stored, not even the other options.
    if (cbNightMode->isChecked() && (!from || !to)) {
        m_messages.ShowInfoBalloon(NightTimesRefused, window());
        return false;
    }
    // Every key goes into the same section as text through SetIniText.
    auto store = [this](const char* key, const QString& value) {
        m_settings.SetIniText(Section, QString::fromLatin1(key), value);
    };
    const bool night = cbNightMode->isChecked();
    store("ShowWaitingTime", BoolText(cbShowWaitingTime->isChecked()));
    // An unticked escalation stores 0 whatever the box shows, which load reads back as off with 10
    // suggested.
    store("EscalateAfterMinutes", QString::number(cbEscalate->isChecked() ? SpinBoxValue(*seEscalateAfter) : 0));
    // The times go without a colon, which the server's copy would cut.
    store("NightFrom", night ? NightTimeSetting(*from) : NightOffSetting);
    store("NightTo", night ? NightTimeSetting(*to) : NightOffSetting);
    // The levels are stored even with night mode off, so they are kept for when it is switched on
    // again.
    store("NightBrightness", QString::number(SpinBoxValue(*seNightBrightness)));
    store("NightVolume", QString::number(SpinBoxValue(*seNightVolume)));
    store("FillBoard", BoolText(cbFillBoard->isChecked()));
    return true;
}

} // namespace tesk
