#include "common/IniRegistryStore.h"

#include "protocol/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>

namespace tesk {

namespace {

const QString FileName = QStringLiteral("Norvalis/Registry.ini");

// QSettings splits keys at "/" and "\": keep such characters (and the escape
// character itself) inside one path part.
QString EscapePart(const QString& part)
{
    QString out;
    out.reserve(part.size());
    for (const QChar c : part) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            out += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("%5C");
        else
            out += c;
    }
    return out;
}

QString ValueText(const QVariant& value)
{
    // An administrator's unquoted "a, b" comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

// The key as stored when one differs from `key` only in letter case.
QString StoredKey(const QSettings& settings, const QString& key)
{
    if (settings.contains(key))
        return key;
    const QStringList keys = settings.allKeys();
    for (const QString& k : keys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    }
    return key;
}

QString WithFile(const QString& reason, const QString& file)
{
    return reason + QStringLiteral(" (") + QDir::toNativeSeparators(file) + QLatin1Char(')');
}

// The path itself when it exists, or else the nearest folder above it that
// does.
QFileInfo NearestExisting(const QString& path)
{
    QFileInfo part(path);
    while (!part.exists() && part.absoluteFilePath() != part.absolutePath())
        part = QFileInfo(part.absolutePath());
    return part;
}

// Why the file cannot be written, in the system's words; empty when it can.
// Checked before QSettings sees the change: an unsaved change would stay in
// its per-file cache and be read back as if it were stored. Only looks: a
// folder is made for the one file a write goes to (MakeFolder), never for a
// candidate that is merely asked about.
QString WriteBlocker(const QString& file)
{
    const QFileInfo info(file);
    const QFileInfo nearest = NearestExisting(info.absolutePath());
    if (!nearest.isDir())
        return WithFile(qt_error_string(ENOTDIR), file);
    // The missing folders are made in the nearest one, and the file is
    // replaced through a temporary file beside it.
    if (!nearest.isWritable() || (info.exists() && !info.isWritable()))
        return WithFile(qt_error_string(EACCES), file);
    return {};
}

// Makes the folders on the way to the file; empty, or why they could not be
// made.
QString MakeFolder(const QString& file)
{
    if (QDir().mkpath(QFileInfo(file).absolutePath()))
        return {};
    return WithFile(qt_error_string(EACCES), file);
}

// After a failed save: the reason as far as it can be found.
QString SaveFailureReason(const QString& file)
{
    QSaveFile probe(file);
    QString reason;
    if (!probe.open(QIODevice::WriteOnly))
        reason = probe.errorString();
    probe.cancelWriting();
    if (reason.isEmpty())
        reason = QStringLiteral("Unable to save the settings file");
    return WithFile(reason, file);
}

// A hand edit can leave a line QSettings cannot parse (a section without its
// "]", a line without "="). QSettings then keeps what it could read but
// refuses to write the file again, so every later write of the program would
// be lost. The file is rewritten with everything that could be read; the
// original text is kept beside it as "<file>.bad" for the administrator.
QString RewriteReadable(const QString& file, const QSettings& broken)
{
    const QString aside = file + QStringLiteral(".bad");
    const QString fresh = file + QStringLiteral(".new");
    QFile::remove(aside);
    QFile::remove(fresh);
    if (!QFile::copy(file, aside))
        return WithFile(QStringLiteral("Unable to keep a copy of the unreadable settings file"), aside);
    {
        QSettings out(fresh, QSettings::IniFormat);
        const QStringList keys = broken.allKeys();
        for (const QString& k : keys)
            out.setValue(k, broken.value(k));
        out.sync();
        if (out.status() != QSettings::NoError) {
            QFile::remove(fresh);
            return SaveFailureReason(file);
        }
    }
    QFile in(fresh);
    QSaveFile out(file);
    const bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
        && out.write(in.readAll()) >= 0 && out.commit();
    in.close();
    QFile::remove(fresh);
    return ok ? QString() : WithFile(out.errorString(), file);
}

QStringList AbsolutePaths(const QByteArray& list, const QString& fallback)
{
    QStringList paths;
    const QStringList parts = QString::fromLocal8Bit(list).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (QDir::isAbsolutePath(p))
            paths << p;
    }
    if (paths.isEmpty())
        paths << fallback;
    return paths;
}

QString ReadFile(const QString& file, const QString& subKey, const QString& valueName)
{
    if (!QFileInfo(file).isFile())
        return {};
    // A status other than NoError may be a save of another instance that
    // failed; what can be read is still read.
    QSettings settings(file, QSettings::IniFormat);
    const QString key = StoredKey(settings, IniRegistryStore::EntryKey(subKey, valueName));
    return ValueText(settings.value(key));
}

bool HasEntry(const QString& file, const QString& subKey, const QString& valueName)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QSettings settings(file, QSettings::IniFormat);
    return settings.contains(StoredKey(settings, IniRegistryStore::EntryKey(subKey, valueName)));
}

} // namespace

IniRegistryStore::IniRegistryStore(QString userFolder, QString machineFolder)
    : IniRegistryStore(std::move(userFolder), QStringList{std::move(machineFolder)})
{
}

IniRegistryStore::IniRegistryStore(QString userFolder, QStringList machineFolders)
    : m_userFile(QDir(userFolder).filePath(FileName))
{
    for (const QString& folder : machineFolders)
        m_machineFiles << QDir(folder).filePath(FileName);
    if (m_machineFiles.isEmpty())
        m_machineFiles << QDir(QStringLiteral("/etc/xdg")).filePath(FileName);
}

std::unique_ptr<IniRegistryStore> IniRegistryStore::FromEnvironment()
{
    const QString home = QDir::homePath();
    const QString user = AbsolutePaths(qgetenv("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")).first();
    const QStringList machine = AbsolutePaths(qgetenv("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    return std::make_unique<IniRegistryStore>(user, machine);
}

QString IniRegistryStore::filePath(RegistryRoot root) const
{
    if (root == RegistryRoot::CurrentUser)
        return m_userFile;
    QString blocker;
    return WriteTarget(&blocker);
}

QString IniRegistryStore::writeBlocker(const QString& file) const
{
    return WriteBlocker(file);
}

QString IniRegistryStore::WriteTarget(QString* blocker) const
{
    for (const QString& file : m_machineFiles) {
        if (QFileInfo::exists(file)) {
            *blocker = writeBlocker(file);
            return file;
        }
        *blocker = writeBlocker(file);
        if (blocker->isEmpty())
            return file;
    }
    // None can take it: the reason of the most important one.
    *blocker = writeBlocker(m_machineFiles.first());
    return m_machineFiles.first();
}

QString IniRegistryStore::EntryKey(const QString& subKey, const QString& valueName)
{
    QStringList parts;
    const QStringList path = subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& p : path)
        parts << EscapePart(p);
    if (valueName.isEmpty())
        parts << QStringLiteral("@");
    else if (valueName == QLatin1String("@"))
        parts << QStringLiteral("%40");
    else
        parts << EscapePart(valueName);
    return parts.join(QLatin1Char('/'));
}

QString IniRegistryStore::RegReadString(RegistryRoot root, const QString& subKey, const QString& valueName)
{
    if (root == RegistryRoot::CurrentUser)
        return ReadFile(m_userFile, subKey, valueName);
    for (const QString& file : m_machineFiles) {
        const QString value = ReadFile(file, subKey, valueName);
        if (!IsBlank(value))
            return value;
    }
    return {};
}

bool IniRegistryStore::RegValueExists(RegistryRoot root, const QString& subKey, const QString& valueName)
{
    const QStringList files = root == RegistryRoot::CurrentUser ? QStringList{m_userFile} : m_machineFiles;
    return std::any_of(files.begin(), files.end(),
                       [&](const QString& file) { return HasEntry(file, subKey, valueName); });
}

bool IniRegistryStore::RegWriteString(RegistryRoot root, const QString& subKey, const QString& valueName,
                                      const QString& value)
{
    QString blocker;
    const QString file = root == RegistryRoot::CurrentUser ? m_userFile : WriteTarget(&blocker);
    if (root == RegistryRoot::CurrentUser)
        blocker = writeBlocker(file);
    if (blocker.isEmpty())
        blocker = MakeFolder(file);
    if (!blocker.isEmpty()) {
        LastRegistryError = blocker;
        return false;
    }
    {
        const QSettings current(file, QSettings::IniFormat);
        // The file is parsed at the first look inside, not at construction.
        current.allKeys();
        if (current.status() == QSettings::FormatError) {
            const QString reason = RewriteReadable(file, current);
            if (!reason.isEmpty()) {
                LastRegistryError = reason;
                return false;
            }
        }
    }
    QSettings settings(file, QSettings::IniFormat);
    const QString key = StoredKey(settings, EntryKey(subKey, valueName));
    const bool existed = settings.contains(key);
    const QVariant before = settings.value(key);

    settings.setValue(key, value);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;

    LastRegistryError = SaveFailureReason(file);
    // The disk refused it after all (full, gone read-only): put back what is
    // on disk so that the cache does not pretend otherwise.
    if (existed)
        settings.setValue(key, before);
    else
        settings.remove(key);
    return false;
}

} // namespace tesk
