/*
 * A settings page for this client's name, its place and colour, and the ordered list of resources
 * it shows or calls. load fills the name fields from the stored settings and the identity, then
 * asks the server for all callable resources and, on servers new enough, for this station's own
 * choice. The answers come back through ApplyAllResources and ApplyStationResources, which fill
 * the left list, move the chosen entries to the right, and count off owed answers until the page
 * is Loaded, or a single-shot timer gives up and marks it Missing. The arrow buttons move entries
 * between the lists and reorder the chosen ones, BitBtn6Click sends place and colour at once, and
 * save stores the name and posts the chosen list only when the lists are Loaded on a live
 * connection.
 */
#include "sysreg/ClientPage.h"

#include "sysreg/FormValues.h"

#include "common/ClientIdentity.h"
#include "common/LogCategories.h"
#include "common/SettingsStore.h"
#include "protocol/TextHelpers.h"
#include "common/UserMessages.h"
#include "common/VersionCompare.h"
#include "display/board/HlsColor.h"
#include "protocol/Commands.h"
#include "sysreg/SysRegConnection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tesk {

namespace {
const QString Section = QStringLiteral("TESK");
// Servers from this version on keep a station's own choice of resources.
const QString StationListsVersion = QStringLiteral("1.10.4");
// Each list entry carries its resource number under this role; entryNumber reads it back and gives
// 0 for a null item.
constexpr int NumberRole = Qt::UserRole;

// The icon comes from the parent's style, so parent must not be null; autoDefault is off so that
// the button does not become the default one when it takes focus.
QPushButton* ArrowButton(const QString& name, QStyle::StandardPixmap arrow, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(arrow));
    b->setAutoDefault(false);
    return b;
}

// A payload's fields as GetField sees them (from 0, trimmed), split once.
class Fields {
public:
    explicit Fields(const QString& frame)
        : m_parts(frame.split(QLatin1Char(':')))
    {
    }
    // An index past the end gives an empty string, which the loops in fillAllResources and
    // chooseStationResources take as the end of the list: for "x:a:5", f[1] is "a", f[2] is "5"
    // and f[3] is empty.
    QString operator[](qsizetype k) const { return k < m_parts.size() ? TrimBlank(m_parts[k]) : QString(); }

private:
    QStringList m_parts;
};

// The item belongs to no list yet; the list that addItem or insertItem takes it into owns and
// deletes it.
QListWidgetItem* Entry(const QString& text, int number)
{
    auto* item = new QListWidgetItem(text);
    item->setData(NumberRole, number);
    return item;
}
} // namespace

// resourcesLimitMs below 0 is taken as 0. A double click on an entry acts as the arrow button that
// moves it to the other list.
ClientPage::ClientPage(SettingsStore& settings, ClientIdentity& identity, UserMessages& messages,
                       SysRegConnection& connection, PickColour pickColour, CallListLopnrs callList,
                       int resourcesLimitMs, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_identity(identity)
    , m_messages(messages)
    , m_connection(connection)
    , m_pickColour(std::move(pickColour))
    , m_callList(std::move(callList))
{
    setObjectName(QStringLiteral("tsClientSettings"));
    buildLayout();
    setSwatchColour(m_colour);
    m_resourcesLimit = new QTimer(this);
    m_resourcesLimit->setSingleShot(true);
    m_resourcesLimit->setInterval(std::max(0, resourcesLimitMs));
    connect(m_resourcesLimit, &QTimer::timeout, this, &ClientPage::resourcesGivenUp);

    connect(RadioButton1, &QRadioButton::toggled, this, &ClientPage::nameChoiceChanged);
    connect(Edit2, &QLineEdit::textEdited, this, &ClientPage::Edit2Change);
    connect(BitBtn1, &QPushButton::clicked, this, &ClientPage::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ClientPage::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &ClientPage::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &ClientPage::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &ClientPage::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &ClientPage::BitBtn6Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &ClientPage::BitBtn1Click);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &ClientPage::BitBtn2Click);
}

void ClientPage::buildLayout()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Klientnamn"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Automatiskt (datornamn +program typ)"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Edit1 only shows the automatic name; Edit2 is enabled whenever the manual choice is checked.
    Edit1->setEnabled(false);
    RadioButton2 = new QRadioButton(QStringLiteral("Manuellt"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEnabled(false);
    // Checked before any load, so the page starts with the automatic name and a disabled Edit2.
    RadioButton1->setChecked(true);
    auto* names = new QGridLayout(GroupBox1);
    names->setContentsMargins(8, 2, 8, 4);
    names->setVerticalSpacing(3);
    names->addWidget(RadioButton1, 0, 0);
    names->addWidget(Edit1, 0, 1);
    names->addWidget(RadioButton2, 1, 0);
    names->addWidget(Edit2, 1, 1);
    names->setColumnStretch(1, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("Resurser att visa/kalla"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    ListBox1 = new QListWidget(GroupBox2);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2 = new QListWidget(GroupBox2);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BitBtn1 = ArrowButton(QStringLiteral("BitBtn1"), QStyle::SP_ArrowRight, GroupBox2);
    BitBtn2 = ArrowButton(QStringLiteral("BitBtn2"), QStyle::SP_ArrowLeft, GroupBox2);
    BitBtn3 = ArrowButton(QStringLiteral("BitBtn3"), QStyle::SP_ArrowUp, GroupBox2);
    BitBtn4 = ArrowButton(QStringLiteral("BitBtn4"), QStyle::SP_ArrowDown, GroupBox2);
    auto* lists = new QGridLayout(GroupBox2);
    lists->setContentsMargins(8, 2, 8, 4);
    lists->setVerticalSpacing(2);
    lists->addWidget(new QLabel(QStringLiteral("Alla resurser"), GroupBox2), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Valda resurser"), GroupBox2), 0, 2);
    // ListBox1 spans both rows; the arrow buttons sit at the bottom of row 1 and the top of row 2,
    // so each pair meets in the middle between the lists.
    lists->addWidget(ListBox1, 1, 0, 2, 1);
    lists->addWidget(BitBtn1, 1, 1, Qt::AlignBottom);
    lists->addWidget(BitBtn2, 2, 1, Qt::AlignTop);
    lists->addWidget(ListBox2, 1, 2, 2, 1);
    lists->addWidget(BitBtn3, 1, 3, Qt::AlignBottom);
    lists->addWidget(BitBtn4, 2, 3, Qt::AlignTop);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);

    pnlPlats = new QLabel(QStringLiteral("Välj Plats och färg och tryck på \"Lägg till/uppdatera klient...\""), this);
    pnlPlats->setObjectName(QStringLiteral("pnlPlats"));
    pnlPlats->setAlignment(Qt::AlignCenter);
    pnlPlats->setWordWrap(true);
    pnlPlats->setFrameShape(QFrame::Panel);
    pnlPlats->setFrameShadow(QFrame::Raised);
    pnlPlats->setAutoFillBackground(true);

    GroupBox3 = new QGroupBox(QStringLiteral("Övriga klientuppgifter"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Edit3 = new QLineEdit(GroupBox3);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Panel6 = new QLabel(QStringLiteral("Färg"), GroupBox3);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setAlignment(Qt::AlignCenter);
    Panel6->setFrameShape(QFrame::Panel);
    Panel6->setFrameShadow(QFrame::Sunken);
    Panel6->setAutoFillBackground(true);
    Panel6->setMinimumWidth(60);
    BitBtn5 = new QPushButton(QStringLiteral("Välj färg..."), GroupBox3);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setAutoDefault(false);
    BitBtn6 = new QPushButton(QStringLiteral("Lägg till/uppdatera klientuppgifter"), GroupBox3);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setAutoDefault(false);
    auto* place = new QHBoxLayout(GroupBox3);
    place->setContentsMargins(8, 2, 8, 4);
    auto* placeLabel = new QLabel(QStringLiteral("Plats:"), GroupBox3);
    placeLabel->setBuddy(Edit3);
    place->addWidget(placeLabel);
    place->addWidget(Edit3, 1);
    place->addWidget(Panel6);
    place->addWidget(BitBtn5);
    place->addWidget(BitBtn6);

    // The hint lies exactly over the resource group while it is shown.
    auto* resources = new QGridLayout;
    resources->addWidget(GroupBox2, 0, 0);
    resources->addWidget(pnlPlats, 0, 0);
    // Both widgets share one cell; raising the hint draws it above the group box added before it.
    pnlPlats->raise();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(8, 6, 8, 6);
    page->setSpacing(4);
    page->addWidget(GroupBox1);
    page->addLayout(resources, 1);
    page->addWidget(GroupBox3);
}

// The colour is kept in m_colour for BitBtn6Click and the picker, and painted as Panel6's Window
// role, which autoFillBackground makes visible.
void ClientPage::setSwatchColour(std::uint32_t colour)
{
    m_colour = colour;
    QPalette p = Panel6->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    Panel6->setPalette(p);
}

int ClientPage::entryNumber(const QListWidgetItem* item)
{
    return item ? item->data(NumberRole).toInt() : 0;
}

bool ClientPage::stationListsSupported() const
{
    // Number by number: "1.10.10" is newer than "1.10.4", "1.9.2" older.
    return CompareDottedVersions(m_connection.ServerVersion(), StationListsVersion) >= 0;
}

// stillCurrent is asked after each read: once it says false, this load returns without touching
// the widgets or sending anything. A stored ClientNameUseDefault of anything but "1" selects the
// manual name; nothing stored counts as "1".
void ClientPage::load(const LoadStillCurrent& stillCurrent)
{
    const QString manual = m_settings.GetIniTextDef(Section, QStringLiteral("ClientName"), QString());
    if (!stillCurrent())
        return;
    Edit2->setText(manual);
    const bool automatic =
        m_settings.GetIniTextDef(Section, QStringLiteral("ClientNameUseDefault"), QStringLiteral("1"))
        == QLatin1String("1");
    if (!stillCurrent())
        return;
    (automatic ? RadioButton1 : RadioButton2)->setChecked(true);
    Edit2->setEnabled(!automatic);
    // The automatic name is the machine name, "_" and the client type's name; an unknown type
    // index gives an empty name after the "_".
    Edit1->setText(m_identity.GetMachineName() + QLatin1Char('_')
                   + ClientIdentity::ClientTypeNames().value(static_cast<int>(m_identity.ClientType)));
    Edit3->setText(m_identity.OwnClientData.FriendlyName);
    setSwatchColour(m_identity.OwnClientData.Color);

    // Read once, so that both requests carry one name; a load overtaken by
    // a later one sends nothing.
    const QString clientName = m_identity.GetClientName();
    if (!stillCurrent())
        return;
    // Lets the next answer to GETALLCALLABLES rebuild both lists.
    m_targetBound = true;
    const bool station = stationListsSupported();
    m_connection.SendFrame(cmd::GETALLCALLABLES, {clientName});
    if (station)
        m_connection.SendFrame(cmd::GETSTATIONCALLABLES, {clientName});
    // The station list is only owed when it was asked for, so an older server is not waited on for
    // an answer it never sends.
    expectResources(station);
}

// Sets the page to Loading and restarts the limit, which then counts from the latest load. Two
// loads on one connection against a newer server leave m_allOwed at 2 and m_stationOwed at 2, and
// the page becomes Loaded only after all four answers.
void ClientPage::expectResources(bool station)
{
    if (!m_connection.isConnected()) {
        // Nothing went out, nothing will come; a save says so itself.
        m_allOwed = m_stationOwed = 0;
        m_resourcesLimit->stop();
        m_resources = Resources::Missing;
        Q_EMIT resourcesSettled();
        return;
    }
    // Counted, not flagged: a load overtaken by another one has its answers
    // come first, and the later load's lists are not complete before its own.
    // Only on one connection, though: what a lost one still owed never comes,
    // and waiting for it would hold the page loading until it gives up.
    const quint64 serial = m_connection.connectionSerial();
    // A new connection serial drops every count owed on the old one before this load's answers are
    // counted.
    if (serial != m_owedOn) {
        m_allOwed = m_stationOwed = 0;
        m_owedOn = serial;
    }
    ++m_allOwed;
    if (station)
        ++m_stationOwed;
    m_resources = Resources::Loading;
    m_resourcesLimit->start();
}

// owed is one of the two counters, chosen by the caller after it has applied the frame, so
// resourcesSettled follows lists that are already filled.
void ClientPage::resourcesAnswered(int& owed)
{
    // An answer pays only what was asked on the connection it came on.
    if (owed > 0 && m_owedOn == m_connection.connectionSerial())
        --owed;
    // An answer that comes after the limit gave up, or with no request out, changes no state; only
    // the answer that clears the last owed count on a Loading page settles it.
    if (m_resources != Resources::Loading || m_allOwed > 0 || m_stationOwed > 0)
        return;
    m_resourcesLimit->stop();
    m_resources = Resources::Loaded;
    Q_EMIT resourcesSettled();
}

void ClientPage::resourcesGivenUp()
{
    qCWarning(lcSettings) << "the server's resource lists did not come";
    // Answers still to come are no longer waited for; should they come after
    // all, the lists fill but the choice is not taken as the server's.
    m_allOwed = 0;
    m_stationOwed = 0;
    m_resourcesLimit->stop();
    m_resources = Resources::Missing;
    // The balloon is shown over this page's window, telling that the resource lists did not come.
    m_messages.ShowInfoBalloon(ResourcesMissing, window());
    Q_EMIT resourcesSettled();
}

// toggled fires for both the check and the uncheck, so each switch of the name choice is stored at
// once and the manual edit follows it.
void ClientPage::nameChoiceChanged()
{
    const bool automatic = RadioButton1->isChecked();
    Edit2->setEnabled(!automatic);
    m_settings.SetIniText(Section, QStringLiteral("ClientNameUseDefault"),
                          automatic ? QStringLiteral("1") : QStringLiteral("0"));
}

void ClientPage::Edit2Change(const QString& text)
{
    // The name goes into every frame the client sends: a ":" or "¤" typed
    // is not stored, the last name without one stays in use.
    if (!HoldsWireSeparator(text))
        m_settings.SetIniText(Section, QStringLiteral("ClientName"), text);
}

// The list is filled before the answer is counted, so anyone told by resourcesSettled sees it
// complete.
void ClientPage::ApplyAllResources(const QString& frame)
{
    fillAllResources(frame);
    resourcesAnswered(m_allOwed);
}

void ClientPage::ApplyStationResources(const QString& frame)
{
    chooseStationResources(frame);
    resourcesAnswered(m_stationOwed);
}

// Each resource takes seven fields: for entry p the name is at 7p+1, the number at 7p+2 and the
// flag at 7p+7, so p=0 reads fields 1, 2 and 7 and p=1 reads 8, 9 and 14. The first empty name
// ends the list, and a flag of "F" adds the Inactive text to the shown name.
void ClientPage::fillAllResources(const QString& frame)
{
    if (!m_targetBound)
        return;
    // Both lists are rebuilt from this answer, so a choice made on the page before it is lost.
    ListBox1->clear();
    ListBox2->clear();
    const Fields f(frame);
    for (qsizetype p = 0;; ++p) {
        const QString name = f[7 * p + 1];
        if (name.isEmpty())
            break;
        const int number = ReadInt(f[7 * p + 2], 0);
        const QString text = f[7 * p + 7] == QLatin1String("F") ? name + Inactive : name;
        ListBox1->addItem(Entry(text, number));
    }

    // A newer server sends the station's choice as its own answer, and m_targetBound stays set for
    // the next one.
    if (stationListsSupported())
        return;
    // An older server keeps no station choice: start from the resources
    // the call list shows.
    const QList<int> shown = m_callList ? m_callList() : QList<int>();
    // Numbers the call list shows but ListBox1 lacks are skipped; the rest go to ListBox2 in the
    // call list's order.
    for (int lopnr : shown) {
        if (QListWidgetItem* item = findNumber(ListBox1, lopnr)) {
            item->setSelected(true);
            ListBox2->addItem(Entry(item->text(), lopnr));
        }
    }
    // ListBox1 was cleared above, so only the entries just copied into ListBox2 are selected and
    // removed here.
    for (QListWidgetItem* item : ListBox1->selectedItems())
        delete item;
    // Cleared only here: later answers to the all-resources request leave an older server's lists
    // alone until the next load.
    m_targetBound = false;
}

// Fields come in pairs from field 1 on and only the first of each pair, the number, is read. Each
// number found is selected and moved through BitBtn1Click at once, so ListBox2 follows the frame's
// order; numbers missing from ListBox1 are skipped.
void ClientPage::chooseStationResources(const QString& frame)
{
    const Fields f(frame);
    for (qsizetype h = 0;; ++h) {
        const QString value = f[2 * h + 1];
        if (value.isEmpty())
            break;
        if (QListWidgetItem* item = findNumber(ListBox1, ReadInt(value, 0))) {
            item->setSelected(true);
            BitBtn1Click();
        }
    }
}

// Linear search that returns the first entry with that number, or null.
QListWidgetItem* ClientPage::findNumber(QListWidget* list, int number) const
{
    for (int i = 0; i < list->count(); ++i) {
        if (entryNumber(list->item(i)) == number)
            return list->item(i);
    }
    return nullptr;
}

// The selected entries are gathered first and deleted only after all are copied, since deleting
// while walking the list would shift the indices still to be read.
void ClientPage::BitBtn1Click()
{
    QList<QListWidgetItem*> chosen;
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->isSelected())
            chosen << ListBox1->item(i);
    }
    if (chosen.isEmpty()) {
        if (QListWidgetItem* focused = ListBox1->currentItem())
            ListBox2->addItem(Entry(focused->text(), entryNumber(focused)));
        return;
    }
    // The copies go to the end of ListBox2 in ListBox1's order, not in the order they were
    // selected.
    for (QListWidgetItem* item : chosen)
        ListBox2->addItem(Entry(item->text(), entryNumber(item)));
    qDeleteAll(chosen);
}

void ClientPage::BitBtn2Click()
{
    QList<QListWidgetItem*> chosen;
    for (int i = 0; i < ListBox2->count(); ++i) {
        if (ListBox2->item(i)->isSelected())
            chosen << ListBox2->item(i);
    }
    for (QListWidgetItem* item : chosen) {
        const int number = entryNumber(item);
        // Resource number 1 is put back in ListBox1 only when it is not already there; the entry
        // still leaves ListBox2.
        if (number == 1 && findNumber(ListBox1, 1))
            continue;
        // A returned entry is appended at the end of ListBox1, not at its place from the server.
        ListBox1->addItem(Entry(item->text(), number));
    }
    qDeleteAll(chosen);
}

void ClientPage::swapChosen(int from, int to)
{
    // takeItem removes the item without deleting it, so the same object is put back at the new
    // row.
    QListWidgetItem* item = ListBox2->takeItem(from);
    ListBox2->insertItem(to, item);
    // The moved entry stays the one to move, so repeated clicks walk it on.
    ListBox2->clearSelection();
    ListBox2->setCurrentItem(item);
    item->setSelected(true);
}

void ClientPage::BitBtn3Click()
{
    const int i = ListBox2->currentRow();
    // Nothing happens for the top row or when no row is current (-1).
    if (i >= 1)
        swapChosen(i, i - 1);
}

void ClientPage::BitBtn4Click()
{
    const int i = ListBox2->currentRow();
    // Nothing happens for the last row or when no row is current.
    if (i >= 0 && i < ListBox2->count() - 1)
        swapChosen(i, i + 1);
}

void ClientPage::BitBtn5Click()
{
    if (!m_pickColour)
        return;
    // An empty result from the picker keeps the current colour.
    if (const std::optional<std::uint32_t> colour = m_pickColour(window(), m_colour))
        setSwatchColour(*colour);
}

void ClientPage::BitBtn6Click()
{
    const QString place = Edit3->text();
    // A place of only blanks counts as empty; focus goes to it so it can be filled in.
    if (TrimBlank(place).isEmpty()) {
        m_messages.ShowInfoBalloon(QStringLiteral("Plats måste fyllas i!"), window());
        Edit3->setFocus();
        return;
    }
    const QString name = m_identity.GetClientName();
    if (HoldsWireSeparator(place) || HoldsWireSeparator(name)) {
        m_messages.ShowInfoBalloon(BadCharacters, window());
        return;
    }
    if (!m_connection.isConnected()) {
        m_messages.ShowInfoBalloon(NoServerContact, window());
        return;
    }
    // The frame carries the name, the type code, the place, the colour as a decimal number, an
    // empty field and this client's own Lopnr.
    m_connection.SendFrame(cmd::REGISTERUPATEMACHINE,
                           {name, m_identity.ClientTypeCode(), place, QString::number(m_colour), QString(),
                            QString::number(m_identity.OwnClientData.Lopnr)});
    // The identity takes the new place and colour only once the frame has been sent.
    m_identity.OwnClientData.FriendlyName = place;
    m_identity.OwnClientData.Color = m_colour;
}

void ClientPage::save()
{
    const bool automatic = RadioButton1->isChecked();
    // The name stored is the one the radio buttons point to, the automatic one from Edit1 or the
    // typed one from Edit2.
    const QString name = automatic ? Edit1->text() : Edit2->text();
    if (HoldsWireSeparator(name)) {
        m_messages.ShowInfoBalloon(BadCharacters, window());
        return;
    }
    // The name is stored only together with the list that goes under it: a
    // name kept while its list could not be sent would leave the server
    // filing this display's resources under a name it has never heard of.
    if (!m_connection.isConnected()) {
        m_messages.ShowInfoBalloon(NoServerContact, window());
        return;
    }
    if (m_resources != Resources::Loaded) {
        m_messages.ShowInfoBalloon(ResourcesMissing, window());
        return;
    }
    // The name choice is stored here again, together with the name it goes with.
    m_settings.SetIniText(Section, QStringLiteral("ClientNameUseDefault"),
                          automatic ? QStringLiteral("1") : QStringLiteral("0"));
    m_settings.SetIniText(Section, QStringLiteral("ClientName"), name);

    QStringList fields{m_identity.GetClientName(), m_identity.ClientTypeCode()};
    // Each chosen entry adds its number and its row: entries 12 and 5 in that order give "12",
    // "0", "5", "1" after the name and type code.
    for (int i = 0; i < ListBox2->count(); ++i)
        fields << QString::number(entryNumber(ListBox2->item(i))) << QString::number(i);
    m_connection.SendFrame(cmd::POSTCALLABLESLIST, fields);
}

void ClientPage::setHintPanelVisible(bool visible)
{
    // Raised again when shown, so it covers the resource group it shares a cell with.
    pnlPlats->setVisible(visible);
    if (visible)
        pnlPlats->raise();
}

bool ClientPage::isHintPanelShown() const
{
    // isHidden reports only the page's own hide or show of the panel, so this answers even while
    // the page itself is not on screen.
    return !pnlPlats->isHidden();
}

} // namespace tesk
