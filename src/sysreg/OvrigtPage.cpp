/*
 * Builds and fills the display client's "Övrigt" settings page: three radio groups, check boxes
 * with minute boxes, a font name label and two call prefixes, all read from and written to the
 * "TESK" section of the settings store. load reads the keys one by one and stops at the first read
 * after which stillCurrent() is false, so a later load owns the controls from then on. save
 * refuses prefixes holding a wire separator, then writes every value, splitting the sound mode
 * chosen in RadioGroup2 into three booleans. Listing sounds, playing one and picking a font go
 * through callbacks passed in, and each is skipped when its callback is empty.
 */
#include "sysreg/OvrigtPage.h"

#include "common/SettingsStore.h"
#include "common/UserMessages.h"
#include "sysreg/FormValues.h"
#include "sysreg/RadioGroup.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace tesk {

namespace {
const QString Section = QStringLiteral("TESK");

// Minute boxes run from 1 to 60.
QSpinBox* MinuteBox(const QString& name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, 60);
    // Leaving a box emptied or below its range puts the nearest minute in,
    // not the minute that stood there before.
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

QCheckBox* Check(const QString& name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A check box, a minute box and the words after it on one line.
QHBoxLayout* MinuteLine(QCheckBox* check, QSpinBox* box, const QString& after, QWidget* parent)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(check);
    line->addWidget(box);
    line->addWidget(new QLabel(after, parent));
    // The stretch keeps check box, minute box and words together at the left instead of spreading
    // them across the row.
    line->addStretch(1);
    return line;
}
} // namespace

OvrigtPage::OvrigtPage(SettingsStore& settings, UserMessages& messages, SoundLabels soundLabels,
                       PlaySound playSound, PickFontName pickFontName, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_messages(messages)
    , m_soundLabels(std::move(soundLabels))
    , m_playSound(std::move(playSound))
    , m_pickFontName(std::move(pickFontName))
{
    setObjectName(QStringLiteral("tsOvrigtShow"));
    buildLayout();

    // The sound list matters only when a sound is to be played.
    wwDBComboBox1->setEnabled(false);
    // Index 2 is the third choice, "Spela upp valt ljud".
    connect(RadioGroup2, &RadioGroup::itemIndexChanged, this,
            [this](int index) { wwDBComboBox1->setEnabled(index == 2); });
    // activated comes only from the user's pick, so load setting the current sound plays nothing;
    // a negative index, with no item, is ignored.
    connect(wwDBComboBox1, &QComboBox::activated, this, [this](int index) {
        if (m_playSound && index >= 0)
            m_playSound(wwDBComboBox1->itemText(index));
    });
    connect(BitBtn14, &QPushButton::clicked, this, &OvrigtPage::BitBtn14Click);
}

void OvrigtPage::buildLayout()
{
    // RadioGroup1's index is stored as "Visibility": 0 maximised, 1 minimised, 2 normal; a 0 also
    // changes the default of "Painteffect" in load.
    RadioGroup1 = new RadioGroup(QStringLiteral("Visningsläge (Visningsklienten)"),
                                 {QStringLiteral("Starta maximerat (för storskärm)"),
                                  QStringLiteral("Starta minimerat (på klientdator)"), QStringLiteral("Starta normalt")},
                                 this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup2 = new RadioGroup(QStringLiteral("Ljudläge (Visningsklienten)"),
                                 {QStringLiteral("Tyst"), QStringLiteral("Säg ballonginformationen"),
                                  QStringLiteral("Spela upp valt ljud")},
                                 this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    wwDBComboBox1 = new QComboBox(RadioGroup2);
    wwDBComboBox1->setObjectName(QStringLiteral("wwDBComboBox1"));
    // Editable with NoInsert: typed text never becomes an item, which is why selectedSoundIndex
    // compares the edit text with the item before trusting the index.
    wwDBComboBox1->setEditable(true);
    wwDBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    wwDBComboBox1->setMaxVisibleItems(12);
    // The popup is wider than the box so long sound names can be read when choosing.
    wwDBComboBox1->view()->setMinimumWidth(200);
    wwDBComboBox1->setMinimumWidth(120);
    RadioGroup2->setBesideWidget(2, wwDBComboBox1);
    RadioGroup3 = new RadioGroup(QStringLiteral("Utseende"), {QStringLiteral("Liggande"), QStringLiteral("Stående")},
                                 this);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));

    cbBallooninfo = Check(QStringLiteral("cbBallooninfo"), QStringLiteral("Visa ballonginformation (Visningsklienten)"), this);
    cbAktivarteKlient = Check(QStringLiteral("cbAktivarteKlient"),
                              QStringLiteral("Aktivera klienten då visningsinformationen ändras (Visningsklienten)"), this);
    cbRepeatSay = Check(QStringLiteral("cbRepeatSay"), QStringLiteral("Säg automatiskt pågående kallelser var "), this);
    SpinEdit3 = MinuteBox(QStringLiteral("SpinEdit3"), this);
    cbChangeBackground = Check(QStringLiteral("cbChangeBackground"), QStringLiteral("Byt bakgrundsbild varje"), this);
    SpinEdit4 = MinuteBox(QStringLiteral("SpinEdit4"), this);
    cbRefreshconnection = Check(QStringLiteral("cbRefreshconnection"),
                                QStringLiteral("Uppdatera anslutningern till servern var"), this);
    SpinEdit5 = MinuteBox(QStringLiteral("SpinEdit5"), this);
    cbPreventScreenSaver = Check(QStringLiteral("cbPreventScreenSaver"),
                                 QStringLiteral("Förhindra att skärmsläckaren startar"), this);
    cbPainteffect = Check(QStringLiteral("cbPainteffect"), QStringLiteral("Utritningseffekt på tiderna/resurserna"), this);

    GroupBox10 = new QGroupBox(QStringLiteral("Teckensnitt för visningsfönstret"), this);
    GroupBox10->setObjectName(QStringLiteral("GroupBox10"));
    Label14 = new QLabel(GroupBox10);
    Label14->setObjectName(QStringLiteral("Label14"));
    BitBtn14 = new QPushButton(QStringLiteral("Välj..."), GroupBox10);
    BitBtn14->setObjectName(QStringLiteral("BitBtn14"));
    BitBtn14->setAutoDefault(false);
    // The label takes the spare width, keeping the button at the right edge.
    auto* fontLine = new QHBoxLayout(GroupBox10);
    fontLine->setContentsMargins(8, 2, 8, 4);
    fontLine->addWidget(Label14, 1);
    fontLine->addWidget(BitBtn14);

    GroupBox12 = new QGroupBox(QStringLiteral("Prefix på kallelser"), this);
    GroupBox12->setObjectName(QStringLiteral("GroupBox12"));
    Edit6 = new QLineEdit(GroupBox12);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit10 = new QLineEdit(GroupBox12);
    Edit10->setObjectName(QStringLiteral("Edit10"));
    auto* prefixes = new QGridLayout(GroupBox12);
    prefixes->setContentsMargins(8, 2, 8, 4);
    prefixes->setVerticalSpacing(3);
    auto* called = new QLabel(QStringLiteral("Kallad:"), GroupBox12);
    called->setBuddy(Edit6);
    auto* confirmed = new QLabel(QStringLiteral("Bekräftad:"), GroupBox12);
    confirmed->setBuddy(Edit10);
    prefixes->addWidget(called, 0, 0);
    prefixes->addWidget(Edit6, 0, 1);
    prefixes->addWidget(confirmed, 1, 0);
    prefixes->addWidget(Edit10, 1, 1);

    // Rows run top to bottom: the two radio groups, the check lines, then appearance, font and
    // prefixes; the last stretch keeps them at the top of the page.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 6, 8, 6);
    page->setSpacing(4);

    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup1);
    // Only RadioGroup2 stretches, giving the sound list beside its third choice the room.
    groups->addWidget(RadioGroup2, 1);
    page->addLayout(groups);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(1);
    checks->addWidget(cbBallooninfo);
    checks->addWidget(cbAktivarteKlient);
    checks->addLayout(MinuteLine(cbRepeatSay, SpinEdit3, QStringLiteral(" minut"), this));
    checks->addLayout(MinuteLine(cbChangeBackground, SpinEdit4,
                                 QStringLiteral(" minut (filerna ska heta TESK_VistorBackground_#)"), this));
    checks->addLayout(MinuteLine(cbRefreshconnection, SpinEdit5, QStringLiteral(" minut"), this));
    auto* twoChecks = new QHBoxLayout;
    twoChecks->addWidget(cbPreventScreenSaver);
    twoChecks->addSpacing(12);
    twoChecks->addWidget(cbPainteffect);
    twoChecks->addStretch(1);
    checks->addLayout(twoChecks);
    page->addLayout(checks);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioGroup3);
    bottom->addWidget(GroupBox10, 1);
    bottom->addWidget(GroupBox12, 1);
    page->addLayout(bottom);
    page->addStretch(1);
}

void OvrigtPage::load(const LoadStillCurrent& stillCurrent)
{
    // The sound list is refilled on every load before the stored sound is matched against it; with
    // no m_soundLabels it stays empty and no stored sound can be matched.
    wwDBComboBox1->clear();
    if (m_soundLabels)
        wwDBComboBox1->addItems(m_soundLabels());

    // Every read returns at once; should the dialog load again meanwhile
    // (a version answer, a tab picked), the later load takes over.
    auto readBool = [&](const char* key, bool def, QCheckBox* box) {
        const bool value = m_settings.ReadBool(Section, QString::fromLatin1(key), def);
        if (!stillCurrent())
            return false;
        box->setChecked(value);
        return true;
    };
    auto readInt = [&](const char* key, int def, auto apply) {
        const int value = m_settings.ReadInt(Section, QString::fromLatin1(key), def);
        if (!stillCurrent())
            return false;
        apply(value);
        return true;
    };
    auto readText = [&](const char* key, const QString& def, auto apply) {
        const QString value = m_settings.GetIniTextDef(Section, QString::fromLatin1(key), def);
        if (!stillCurrent())
            return false;
        apply(value);
        return true;
    };
    // QSpinBox::setValue holds a value to 1..60, so a stored 0 shows as 1 and a stored 90 as 60.
    auto spin = [](QSpinBox* box) { return [box](int v) { box->setValue(v); }; };
    auto radio = [](RadioGroup* group) { return [group](int v) { group->setItemIndex(v); }; };

    // The reads run left to right and || stops at the first false, so once a newer load has begun,
    // the control of that read and every later key are left to it. Example: if stillCurrent()
    // turns false after "ShowBalloonInfo" is read, cbBallooninfo is not set and "RepeatSayInfo" is
    // never read. "Painteffect" must follow "Visibility": its default reads RadioGroup1 just set,
    // giving false for a stored 0 and true for 1 or 2.
    if (!readBool("ActivateClientOnBalloon", false, cbAktivarteKlient)
        || !readBool("ShowBalloonInfo", false, cbBallooninfo) || !readBool("RepeatSayInfo", true, cbRepeatSay)
        || !readInt("RepeatSayInfoTimer", 5, spin(SpinEdit3))
        || !readBool("ChangeBackground", true, cbChangeBackground)
        || !readBool("PreventScreenSaver", false, cbPreventScreenSaver)
        || !readBool("RefreshConnection", false, cbRefreshconnection)
        || !readInt("RefreshConnectionTimer", 1, spin(SpinEdit5))
        || !readInt("ChangeBackgroundTimer", 3, spin(SpinEdit4)) || !readInt("Visibility", 1, radio(RadioGroup1))
        // A maximised wall screen draws without the effect unless told to.
        || !readBool("Painteffect", RadioGroup1->itemIndex() != 0, cbPainteffect)
        || !readText("ShowFontName", QStringLiteral("Tahoma"), [this](const QString& v) { Label14->setText(v); })
        || !readText("CallPrefix", QString(), [this](const QString& v) { Edit6->setText(v); })
        || !readText("ConfirmPrefix", QString(), [this](const QString& v) { Edit10->setText(v); })
        || !readInt("ShowMode", 0, radio(RadioGroup3)))
        return;

    // The sound mode comes from two keys: SayBalloonInfo true gives 1 without reading QuietMode;
    // otherwise QuietMode true (the default) gives 0 and false gives 2. PlayWindowsSound, written
    // by save, is not read here.
    const bool say = m_settings.ReadBool(Section, QStringLiteral("SayBalloonInfo"), false);
    if (!stillCurrent())
        return;
    int mode = 1;
    if (!say) {
        const bool quiet = m_settings.ReadBool(Section, QStringLiteral("QuietMode"), true);
        if (!stillCurrent())
            return;
        mode = quiet ? 0 : 2;
    }
    RadioGroup2->setItemIndex(mode);

    try {
        const QString sound = m_settings.GetIniText(Section, QStringLiteral("ActiveWindowsSound"));
        if (!stillCurrent())
            return;
        int index = -1;
        for (int i = 0; i < wwDBComboBox1->count(); ++i) {
            // The stored name is matched without regard to case, so "ding" selects the item
            // "Ding".
            if (wwDBComboBox1->itemText(i).compare(sound, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
        wwDBComboBox1->setCurrentIndex(index);
        // With no match the edit is emptied, so selectedSoundIndex later gives -1 and save leaves
        // the stored sound as it is.
        if (index < 0)
            wwDBComboBox1->setEditText(QString());
    } catch (const std::exception&) {
        // The sound list shows nothing chosen; the stored sound stays.
    }
}

// Returns the index only while the edit text equals that item's text exactly; text typed over the
// selection gives -1, even if it differs only in case.
int OvrigtPage::selectedSoundIndex() const
{
    const int index = wwDBComboBox1->currentIndex();
    if (index < 0 || wwDBComboBox1->itemText(index) != wwDBComboBox1->currentText())
        return -1;
    return index;
}

// Returns false and writes nothing when either prefix holds ':' or '¤'; otherwise writes every key
// and returns true.
bool OvrigtPage::save()
{
    if (HoldsWireSeparator(Edit6->text()) || HoldsWireSeparator(Edit10->text())) {
        m_messages.ShowInfoBalloon(WireSeparatorRefused, window());
        return false;
    }
    auto store = [this](const char* key, const QString& value) {
        m_settings.SetIniText(Section, QString::fromLatin1(key), value);
    };
    // Exactly one of QuietMode, SayBalloonInfo and PlayWindowsSound is written as "-1" for modes 0
    // to 2; mode 2, for example, gives "0", "0" and "-1".
    const int mode = RadioGroup2->itemIndex();
    store("RepeatSayInfo", BoolText(cbRepeatSay->isChecked()));
    store("ShowBalloonInfo", BoolText(cbBallooninfo->isChecked()));
    // SpinBoxValue reads the typed text held to 1..60, so an emptied box stores 1 rather than the
    // value shown before it was emptied.
    store("RepeatSayInfoTimer", QString::number(SpinBoxValue(*SpinEdit3)));
    store("ChangeBackground", BoolText(cbChangeBackground->isChecked()));
    store("RefreshConnection", BoolText(cbRefreshconnection->isChecked()));
    store("ChangeBackgroundTimer", QString::number(SpinBoxValue(*SpinEdit4)));
    store("RefreshConnectionTimer", QString::number(SpinBoxValue(*SpinEdit5)));
    store("PreventScreenSaver", BoolText(cbPreventScreenSaver->isChecked()));
    store("Painteffect", BoolText(cbPainteffect->isChecked()));
    store("CallPrefix", Edit6->text());
    store("ConfirmPrefix", Edit10->text());
    store("Visibility", QString::number(RadioGroup1->itemIndex()));
    store("SayBalloonInfo", BoolText(mode == 1));
    // The label holds only the font family, so only the family is stored.
    store("ShowFontName", Label14->text());
    store("QuietMode", BoolText(mode == 0));
    store("ShowMode", QString::number(RadioGroup3->itemIndex()));
    store("PlayWindowsSound", BoolText(mode == 2));
    try {
        // With no listed sound chosen, "ActiveWindowsSound" keeps its stored value.
        const int sound = selectedSoundIndex();
        if (sound >= 0)
            store("ActiveWindowsSound", wwDBComboBox1->itemText(sound));
    } catch (const std::exception&) {
        // The other settings are stored regardless.
    }
    store("ActivateClientOnBalloon", BoolText(cbAktivarteKlient->isChecked()));
    return true;
}

// The picker starts from the current family; an empty result, as on cancel, leaves the label
// unchanged.
void OvrigtPage::BitBtn14Click()
{
    if (!m_pickFontName)
        return;
    // Only the family is kept; size and style are the board's own.
    if (const std::optional<QString> family = m_pickFontName(window(), Label14->text()))
        Label14->setText(*family);
}

} // namespace tesk
