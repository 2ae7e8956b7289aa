/*
 * Exercises IniRegistryStore, a registry-style string store kept in INI files, with Qt Test. Each
 * test builds a store on temporary folders, directly or through TempSettings, and writes with
 * RegWriteString. It then reads back through the same instance and through a fresh instance on the
 * same folders, so only what reached disk counts. The user layer has one folder; the machine layer
 * takes a list of folders that reads search in order and writes choose among. RefusingIniStore
 * overrides the writeBlocker hook so a refusal can be forced where file modes do not apply, such
 * as for root.
 */
#include "TempSettings.h"

#include "common/IniRegistryStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace tesk;
using namespace tesk::test;

namespace {
// Key path shared by every test. Its first backslash-separated level becomes the INI section and
// the rest, with the value name, the INI key, as fileReadsLikeTheRegistry checks.
const QString Path = QStringLiteral("SOFTWARE\\Norvalis\\_opt_TESK_klinik\\TESK");

// Refuses writes to one file the way a read-only file does, also for root,
// whom file modes do not stop. The file system is asked first, as for any
// file: whatever that asking did is done for the refused file too.
class RefusingIniStore : public IniRegistryStore {
public:
    // Main constructor taking the machine layer as an ordered folder list; the single-folder
    // overload below wraps its folder in a one-element list and delegates here.
    RefusingIniStore(const QString& user, const QStringList& machine, QString refusedFile)
        : IniRegistryStore(user, machine), m_refused(std::move(refusedFile))
    {
    }
    RefusingIniStore(const QString& user, const QString& machine, QString refusedFile)
        : RefusingIniStore(user, QStringList{machine}, std::move(refusedFile))
    {
    }

protected:
    // The base check runs first and on every call, so whatever it does on the file system is done
    // for the refused file as well. Only afterwards is its verdict replaced. The message begins
    // with "Permission denied" so unwritableStore's prefix check holds whether the modes or this
    // override refused.
    QString writeBlocker(const QString& file) const override
    {
        const QString blocker = IniRegistryStore::writeBlocker(file);
        // Exact path comparison: the refused name must be spelled as the store builds it, folder
        // plus its relative file name.
        if (file == m_refused)
            return QStringLiteral("Permission denied (%1)").arg(file);
        // Every other file keeps the base verdict unchanged.
        return blocker;
    }

private:
    // Full path of the one file this store refuses to write.
    QString m_refused;
};
}

// Qt Test fixture: each private slot is a test, and each *_data slot supplies the rows its partner
// runs once per row.
class TestIniRegistryStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void valueNames_data();
    void valueNames();
    void lettersCaseDoesNotMatter();
    void anEmptyValueIsThere();
    void layersAreSeparate();
    void missingThingsReadEmpty_data();
    void missingThingsReadEmpty();
    void fileReadsLikeTheRegistry();
    void adminListValueReadsAsText();
    void handEditedFileStillTakesWrites_data();
    void handEditedFileStillTakesWrites();
    void unwritableStore_data();
    void unwritableStore();
    void environmentFolders_data();
    void environmentFolders();
    void environmentReadsEveryFolder();
    void machineLayerOverFolders_data();
    void machineLayerOverFolders();
    void foldersAreMadeOnlyForTheWrittenFile();
};

// Rows cover values an INI writer could mangle: surrounding spaces, separators and quotes,
// non-ASCII letters, carriage returns, text shaped like QSettings' @Variant encoding, backslashes,
// a leading hash and brackets, and a long value.
void TestIniRegistryStore::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");

    QString longValue;
    // Cycles through A to Z: i % 26 gives 0 to 25 added to 'A', so i = 27 gives 'B' and the 600th
    // character is 'B'.
    for (int i = 0; i < 600; ++i)
        longValue += QChar(u'A' + i % 26);

    QTest::newRow("plain") << "callsrv01";
    QTest::newRow("spaces around are kept") << "  Dr  ";
    QTest::newRow("empty") << "";
    QTest::newRow("commas, semicolons, quotes") << "a,b; c \"q\" = 'x'";
    QTest::newRow("Swedish letters") << "Väntrum Öst, Åsa";
    QTest::newRow("line breaks") << "rad 1\rrad 2\r\n";
    QTest::newRow("looks like a QSettings variant") << "@Variant(\\0\\0)";
    QTest::newRow("backslashes and slashes") << "C:\\data\\x/y";
    QTest::newRow("600 characters") << longValue;
    QTest::newRow("hash and brackets") << "#[section] ; not a comment";
}

// A value kept only in memory would pass the first compare and fail the one on the fresh store.
void TestIniRegistryStore::valuesRoundTrip()
{
    QFETCH(QString, value);
    TempSettings temp;
    QVERIFY(temp.registry().RegWriteString(RegistryRoot::CurrentUser, Path, "Key", value));
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::CurrentUser, Path, "Key"), value);

    // A fresh store on the same folders: what the next run of the program sees.
    IniRegistryStore fresh(temp.userFolder(), temp.machineFolder());
    QCOMPARE(fresh.RegReadString(RegistryRoot::CurrentUser, Path, "Key"), value);
}

// Value names that clash with INI or path syntax: empty for a key's default value, '@', dots, '/',
// '\' and '%', plus an ordinary name as control.
void TestIniRegistryStore::valueNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("default value (empty name)") << "";
    QTest::newRow("at sign") << "@";
    QTest::newRow("dotted") << "VoiceSAPI5.1";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("percent") << "50%";
    QTest::newRow("program file name") << "TESKVistor";
}

// Each name is written beside the plain name "x" and a subkey value, and all are read back from a
// fresh store, so escaping must keep every name distinct after a reload.
void TestIniRegistryStore::valueNames()
{
    QFETCH(QString, name);
    TempSettings temp;
    IniRegistryStore& store = temp.registry();
    QVERIFY(store.RegWriteString(RegistryRoot::LocalMachine, Path, name, "value of " + name));
    // Neighbours the escaping must keep apart.
    QVERIFY(store.RegWriteString(RegistryRoot::LocalMachine, Path, "x", "x"));
    // The subkey "a" holding value "b" is exactly what the name "a\b" would collapse into without
    // escaping; both reads must still hold.
    QVERIFY(store.RegWriteString(RegistryRoot::LocalMachine, Path + "\\a", "b", "nested"));

    IniRegistryStore fresh(temp.userFolder(), temp.machineFolder());
    QCOMPARE(fresh.RegReadString(RegistryRoot::LocalMachine, Path, name), "value of " + name);
    QCOMPARE(fresh.RegReadString(RegistryRoot::LocalMachine, Path + "\\a", "b"), QStringLiteral("nested"));
}

// Key path and value name match without regard to case, for reads and for writes alike.
void TestIniRegistryStore::lettersCaseDoesNotMatter()
{
    TempSettings temp;
    IniRegistryStore& store = temp.registry();
    QVERIFY(store.RegWriteString(RegistryRoot::CurrentUser, Path, "Painteffect", "-1"));
    QCOMPARE(store.RegReadString(RegistryRoot::CurrentUser, Path.toUpper(), "PAINTEFFECT"), QStringLiteral("-1"));
    // A write in another case replaces the value instead of adding a twin.
    QVERIFY(store.RegWriteString(RegistryRoot::CurrentUser, Path.toLower(), "PaintEffect", "0"));
    QCOMPARE(store.RegReadString(RegistryRoot::CurrentUser, Path, "Painteffect"), QStringLiteral("0"));

    // Opens the raw user file to count the stored lines directly.
    QFile file(store.filePath(RegistryRoot::CurrentUser));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Counting "ainteffect=" case-insensitively catches either spelling, so a count of exactly 1
    // proves the second write reused the first line.
    QCOMPARE(text.count(QStringLiteral("ainteffect="), Qt::CaseInsensitive), 1);
}

void TestIniRegistryStore::anEmptyValueIsThere()
{
    // A read gives "" for a value stored empty and for one never stored;
    // whether it is there tells them apart, in any of the machine folders.
    QTemporaryDir dir;
    // NightTo is written into machine folder b alone, before the two-folder store exists, so the
    // store can find it only by searching past folder a, which has no file.
    IniRegistryStore second(dir.filePath("user"), dir.filePath("b"));
    QVERIFY(second.RegWriteString(RegistryRoot::LocalMachine, Path, "NightTo", ""));
    // Machine folders a then b; the user folder is the same one the writer above used.
    IniRegistryStore store(dir.filePath("user"), QStringList{dir.filePath("a"), dir.filePath("b")});
    QVERIFY(store.RegWriteString(RegistryRoot::CurrentUser, Path, "NightFrom", ""));

    QCOMPARE(store.RegReadString(RegistryRoot::CurrentUser, Path, "NightFrom"), QString());
    QVERIFY(store.RegValueExists(RegistryRoot::CurrentUser, Path, "NightFrom"));
    QVERIFY(store.RegValueExists(RegistryRoot::CurrentUser, Path.toUpper(), "NIGHTFROM"));
    // NightTo exists only in the machine layer, so the user layer reports it absent.
    QVERIFY(!store.RegValueExists(RegistryRoot::CurrentUser, Path, "NightTo"));
    QVERIFY(!store.RegValueExists(RegistryRoot::LocalMachine, Path, "NightFrom"));
    QVERIFY(store.RegValueExists(RegistryRoot::LocalMachine, Path, "NightTo"));
    // A key whose name merely extends Path with "Other" is a different key and holds nothing.
    QVERIFY(!store.RegValueExists(RegistryRoot::LocalMachine, Path + "Other", "NightTo"));
}

void TestIniRegistryStore::layersAreSeparate()
{
    TempSettings temp;
    IniRegistryStore& store = temp.registry();
    QVERIFY(store.RegWriteString(RegistryRoot::CurrentUser, Path, "ShowMode", "1"));
    QVERIFY(store.RegWriteString(RegistryRoot::LocalMachine, Path, "ShowMode", "2"));
    QCOMPARE(store.RegReadString(RegistryRoot::CurrentUser, Path, "ShowMode"), QStringLiteral("1"));
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "ShowMode"), QStringLiteral("2"));
    // Separate layers mean separate files, and two successful writes leave LastRegistryError
    // empty.
    QVERIFY(store.filePath(RegistryRoot::CurrentUser) != store.filePath(RegistryRoot::LocalMachine));
    QVERIFY(store.LastRegistryError.isEmpty());
}

void TestIniRegistryStore::missingThingsReadEmpty_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("missing value") << Path << "Nothing";
    QTest::newRow("missing key") << Path + "\\Deeper" << "ShowMode";
    // Names a key one level up and asks for a value named like its child key: a key must not read
    // as a value.
    QTest::newRow("parent key of a value") << "SOFTWARE\\Norvalis" << "_opt_TESK_klinik";
}

void TestIniRegistryStore::missingThingsReadEmpty()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    TempSettings temp;
    QVERIFY(temp.registry().RegWriteString(RegistryRoot::CurrentUser, Path, "ShowMode", "1"));
    // The user file exists from the write above but lacks this path or name.
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::CurrentUser, path, name), QString());
    // No file at all.
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::LocalMachine, path, name), QString());
}

void TestIniRegistryStore::fileReadsLikeTheRegistry()
{
    TempSettings temp;
    QVERIFY(temp.registry().RegWriteString(RegistryRoot::CurrentUser, Path, "ServerName", "callsrv01"));
    const QString file = temp.registry().filePath(RegistryRoot::CurrentUser);
    // The user file sits at a fixed relative name under the user folder.
    QCOMPARE(file, temp.userFolder() + "/Norvalis/Registry.ini");
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Section from the first path level; then the remaining levels, the value name and the
    // unquoted value on one line.
    QVERIFY2(text.contains("[SOFTWARE]\nNorvalis\\_opt_TESK_klinik\\TESK\\ServerName=callsrv01"), qPrintable(text));
}

void TestIniRegistryStore::adminListValueReadsAsText()
{
    // An administrator writes a value with a comma and no quotes by hand.
    TempSettings temp;
    const QString file = temp.registry().filePath(RegistryRoot::LocalMachine);
    // Nothing has been written yet, so the test makes the file's folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An unquoted comma-separated value must read back as one string, the space after the comma
    // included.
    f.write("[SOFTWARE]\nNorvalis\\_opt_TESK_klinik\\TESK\\CallPrefix=Dr, Sr\n");
    f.close();
    QCOMPARE(temp.registry().RegReadString(RegistryRoot::LocalMachine, Path, "CallPrefix"), QStringLiteral("Dr, Sr"));
}

// Two malformed files, a stray line with no '=' and an unclosed section header, must be moved
// aside as ".bad"; the well-formed file is the control that must not be.
void TestIniRegistryStore::handEditedFileStillTakesWrites_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("readableBefore"); // CallPrefix as read before the write
    QTest::addColumn<bool>("keptAside");          // the original text kept as "<file>.bad"

    QTest::newRow("a line without \"=\"")
        << QByteArray("just a note\n[SOFTWARE]\nNorvalis\\_opt_TESK_klinik\\TESK\\CallPrefix=Dr\n") << "Dr" << true;
    QTest::newRow("a section without its \"]\"")
        << QByteArray("[SOFTWARE]\nNorvalis\\_opt_TESK_klinik\\TESK\\CallPrefix=Dr\n[Notes\n") << "Dr" << true;
    QTest::newRow("a well-formed file") << QByteArray("[SOFTWARE]\nNorvalis\\_opt_TESK_klinik\\TESK\\CallPrefix=Dr\n")
                                        << "Dr" << false;
}

void TestIniRegistryStore::handEditedFileStillTakesWrites()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, readableBefore);
    QFETCH(bool, keptAside);

    // The write is the first thing this program does with the file.
    TempSettings temp;
    const QString file = temp.registry().filePath(RegistryRoot::CurrentUser);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();

    // The write must succeed on a malformed file; if it fails, the store's error text is printed.
    QVERIFY2(temp.registry().RegWriteString(RegistryRoot::CurrentUser, Path, "ShowMode", "1"),
             qPrintable(temp.registry().LastRegistryError));

    // The next run reads the new value and everything that was readable.
    IniRegistryStore fresh(temp.userFolder(), temp.machineFolder());
    QCOMPARE(fresh.RegReadString(RegistryRoot::CurrentUser, Path, "ShowMode"), QStringLiteral("1"));
    // CallPrefix from the hand-edited text still reads "Dr" after the rewrite, so the readable
    // lines were carried into the new file.
    QCOMPARE(fresh.RegReadString(RegistryRoot::CurrentUser, Path, "CallPrefix"), readableBefore);
    // An unreadable original is kept for whoever edited it.
    QFile aside(file + ".bad");
    QCOMPARE(aside.exists(), keptAside);
    if (keptAside) {
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), contents);
    }
    // No file with the ".new" suffix is left beside the real one.
    QVERIFY(!QFile::exists(file + ".new"));
}

// Two ways the machine file cannot be written, each with the expected start of LastRegistryError.
void TestIniRegistryStore::unwritableStore_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a regular file in the path") << "file in path" << "Not a directory";
    QTest::newRow("read-only folder and file") << "read-only" << "Permission denied";
}

void TestIniRegistryStore::unwritableStore()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QString machine = dir.filePath("machine");
    const QString file = machine + "/Norvalis/Registry.ini";
    // A regular file named blocker is created and the machine folder placed beneath it, so no
    // folder can be made on the way.
    if (how == "file in path") {
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        machine = dir.filePath("blocker/machine");
    } else {
        // ShowMode=2 is written first; then the file becomes read-only for all and its folder
        // readable and enterable by the owner only, so neither the file nor a new file beside it
        // can be written.
        IniRegistryStore setup(dir.filePath("user"), machine);
        QVERIFY(setup.RegWriteString(RegistryRoot::LocalMachine, Path, "ShowMode", "2"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(machine + "/Norvalis", QFile::ReadOwner | QFile::ExeOwner));
    }

    // File modes do not stop root: the store then refuses as they would.
    RefusingIniStore store(dir.filePath("user"), machine,
                           how == "read-only" && ::geteuid() == 0 ? file : QString());
    // Both a change to an existing value and a new value fail.
    QVERIFY(!store.RegWriteString(RegistryRoot::LocalMachine, Path, "ShowMode", "9"));
    QVERIFY2(store.LastRegistryError.startsWith(reason), qPrintable(store.LastRegistryError));
    QVERIFY(!store.RegWriteString(RegistryRoot::LocalMachine, Path, "New", "9"));
    // What is on disk is what reads see, in this instance and a fresh one.
    const QString before = how == "read-only" ? "2" : "";
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "ShowMode"), before);
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "New"), QString());
    IniRegistryStore fresh(dir.filePath("user"), machine);
    QCOMPARE(fresh.RegReadString(RegistryRoot::LocalMachine, Path, "ShowMode"), before);
    // The user layer is unaffected.
    QVERIFY(store.RegWriteString(RegistryRoot::CurrentUser, Path, "ShowMode", "1"));

    // Gives the owner write access to the folder again, so QTemporaryDir can remove the file
    // inside when the test ends.
    if (how == "read-only")
        QFile::setPermissions(machine + "/Norvalis", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Folder entries are relative to the temporary folder, "-" unsets the variable; expected entries
// are relative, absolute, or begin with "~" for the home folder.
void TestIniRegistryStore::environmentFolders_data()
{
    QTest::addColumn<QString>("configHome"); // relative to the temporary folder; "-" unset
    QTest::addColumn<QString>("configDirs");
    QTest::addColumn<QString>("userFile");
    QTest::addColumn<QString>("machineFile");

    QTest::newRow("both set") << "home" << "etc1:etc2" << "home" << "etc1";
    QTest::newRow("empty first entry skipped") << "home" << ":etc2" << "home" << "etc2";
    QTest::newRow("dirs unset") << "home" << "-" << "home" << "/etc/xdg";
    QTest::newRow("home unset") << "-" << "etc1" << "~/.config" << "etc1";
}

void TestIniRegistryStore::environmentFolders()
{
    QFETCH(QString, configHome);
    QFETCH(QString, configDirs);
    QFETCH(QString, userFile);
    QFETCH(QString, machineFile);

    QTemporaryDir dir;
    // Makes each colon-separated name absolute but keeps empty entries empty, so ":etc2" becomes
    // ":" followed by the temporary folder's etc2.
    auto full = [&](const QString& list) {
        QStringList out;
        for (const QString& p : list.split(':'))
            out << (p.isEmpty() ? p : dir.filePath(p));
        return out.join(':');
    };
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    if (configHome == "-")
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", full(configHome).toLocal8Bit());
    if (configDirs == "-")
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", full(configDirs).toLocal8Bit());

    // Built while the variables hold this row's values.
    const auto store = IniRegistryStore::FromEnvironment();

    // Written back before any comparison, since a failing QCOMPARE returns at once and would leave
    // them changed.
    qputenv("XDG_CONFIG_HOME", oldHome);
    qputenv("XDG_CONFIG_DIRS", oldDirs);

    // Maps an expected entry to its file: an absolute path as is, "~" replaced by the home folder,
    // anything else under the temporary folder; e.g. "~/.config" gives the home folder plus
    // "/.config" and the store's file name.
    auto expected = [&](const QString& p) {
        if (p.startsWith('/'))
            return p + "/Norvalis/Registry.ini";
        if (p.startsWith('~'))
            return QDir::homePath() + p.mid(1) + "/Norvalis/Registry.ini";
        return dir.filePath(p) + "/Norvalis/Registry.ini";
    };
    QCOMPARE(store->filePath(RegistryRoot::CurrentUser), expected(userFile));
    QCOMPARE(store->filePath(RegistryRoot::LocalMachine), expected(machineFile));
}

void TestIniRegistryStore::environmentReadsEveryFolder()
{
    // A session whose list begins with a desktop's own folder still reads
    // the administrator's file in the next one.
    QTemporaryDir dir;
    // The administrator's file goes into folder xdg; the session's list then puts an extra folder
    // with no file in front of it.
    IniRegistryStore admin(dir.filePath("user"), dir.filePath("xdg"));
    QVERIFY(admin.RegWriteString(RegistryRoot::LocalMachine, Path, "ServerName", "callsrv01"));
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", (dir.filePath("xdg/xdg-ubuntu") + ':' + dir.filePath("xdg")).toLocal8Bit());
    const auto store = IniRegistryStore::FromEnvironment();
    qputenv("XDG_CONFIG_DIRS", oldDirs);
    // The read passes over the empty first folder and finds the value in the second.
    QCOMPARE(store->RegReadString(RegistryRoot::LocalMachine, Path, "ServerName"), QStringLiteral("callsrv01"));
}

void TestIniRegistryStore::machineLayerOverFolders_data()
{
    // Three machine folders, most important first; "a=1" puts a file with
    // ShowMode=1 in folder a, "b=" a file without it, "c!" a folder that
    // cannot take a file.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("writtenTo"); // the folder whose file takes a write

    QTest::newRow("only the last folder has it") << QStringList{"c=3"} << "3" << "a";
    QTest::newRow("the first that has it wins") << QStringList{"b=2", "c=3"} << "2" << "a";
    QTest::newRow("a file without it is passed over") << QStringList{"a=", "c=3"} << "3" << "a";
    // "a= " stores a single space in a, which reads as missing, so b's 2 is returned.
    QTest::newRow("a blank value is passed over") << QStringList{"a= ", "b=2"} << "2" << "a";
    QTest::newRow("nothing anywhere") << QStringList{} << "" << "a";
    // With a a regular file, the write moves to b, the first folder that can take a file.
    QTest::newRow("a folder that cannot take a file is passed over for writes")
        << QStringList{"a!", "c=3"} << "3" << "b";
    // c already has a file, yet the write stays with b, which comes first and can take one.
    QTest::newRow("an existing file takes the write before a later one")
        << QStringList{"a!", "b=", "c=3"} << "3" << "b";
}

void TestIniRegistryStore::machineLayerOverFolders()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, read);
    QFETCH(QString, writtenTo);

    QTemporaryDir dir;
    const QStringList names{"a", "b", "c"};
    QStringList folders;
    for (const QString& n : names)
        folders << dir.filePath(n);
    // Each setup string: the first character names the folder; '!' makes it a regular file,
    // otherwise the text after '=' is the ShowMode value.
    for (const QString& s : setup) {
        const QString folder = dir.filePath(s.left(1));
        if (s.endsWith('!')) {
            // A regular file where the folder would be: nothing can be made in it.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            continue;
        }
        IniRegistryStore one(dir.filePath("user"), folder);
        // Every folder gets a file with Other, so even "b=" leaves a real file without ShowMode.
        QVERIFY(one.RegWriteString(RegistryRoot::LocalMachine, Path, "Other", "x"));
        // mid(2) skips the folder letter and '='; for "a=" it is empty and ShowMode is not written
        // at all.
        const QString value = s.mid(2);
        if (!value.isEmpty())
            QVERIFY(one.RegWriteString(RegistryRoot::LocalMachine, Path, "ShowMode", value));
    }

    IniRegistryStore store(dir.filePath("user"), folders);
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "ShowMode"), read);
    const QString target = dir.filePath(writtenTo) + "/Norvalis/Registry.ini";
    // Named before the write as the write then takes it.
    QCOMPARE(store.filePath(RegistryRoot::LocalMachine), target);
    QVERIFY2(store.RegWriteString(RegistryRoot::LocalMachine, Path, "Written", "w"), qPrintable(store.LastRegistryError));
    QCOMPARE(store.filePath(RegistryRoot::LocalMachine), target);
    // A store on the target folder alone shows the value landed in that very file.
    QCOMPARE(IniRegistryStore(dir.filePath("user"), dir.filePath(writtenTo))
                 .RegReadString(RegistryRoot::LocalMachine, Path, "Written"),
             QStringLiteral("w"));
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "Written"), QStringLiteral("w"));
}

void TestIniRegistryStore::foldersAreMadeOnlyForTheWrittenFile()
{
    // The first folder could be made but its file is refused: the write goes
    // to the second, and nothing is left behind in the first. Asking where a
    // write would go makes nothing either.
    QTemporaryDir dir;
    const QString first = dir.filePath("first/xdg");
    const QString second = dir.filePath("second/xdg");
    // Refuses the first folder's file by its full path, so the write must go on to the second
    // folder.
    RefusingIniStore store(dir.filePath("user"), QStringList{first, second}, first + "/Norvalis/Registry.ini");
    QVERIFY2(store.RegWriteString(RegistryRoot::LocalMachine, Path, "ShowMode", "2"),
             qPrintable(store.LastRegistryError));
    QVERIFY(QFileInfo::exists(second + "/Norvalis/Registry.ini"));
    // Not even the first folder's parent directory is left behind.
    QVERIFY(!QFileInfo::exists(dir.filePath("first")));
    QCOMPARE(store.filePath(RegistryRoot::LocalMachine), second + "/Norvalis/Registry.ini");

    RefusingIniStore asked(dir.filePath("user"), QStringList{dir.filePath("third/xdg")}, QString());
    QCOMPARE(asked.filePath(RegistryRoot::LocalMachine), dir.filePath("third/xdg") + "/Norvalis/Registry.ini");
    // Asking for the write target created no folder on the way.
    QVERIFY(!QFileInfo::exists(dir.filePath("third")));
    // The first store still reads the value from the second folder's file.
    QCOMPARE(store.RegReadString(RegistryRoot::LocalMachine, Path, "ShowMode"), QStringLiteral("2"));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestIniRegistryStore)
#include "test_iniregistrystore.moc"
