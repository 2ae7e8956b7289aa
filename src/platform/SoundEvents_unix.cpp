/*
 * Plays event sounds on Linux through libcanberra when the build has it; otherwise play reports
 * failure and nothing sounds. Before each play, eventId maps aliases stored by Windows
 * installations onto freedesktop theme names, passing any other name on as given. The sound
 * context is created on the first play, and a failed creation is remembered so it is tried only
 * once. labels builds the choice list from the sound files found in the freedesktop stereo theme
 * folders.
 */
#include "platform/SoundEvents.h"

#include "common/LogCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>

#ifdef TESK_HAVE_CANBERRA
#include <canberra.h>
#endif

#include <algorithm>
#include <cstdint>

namespace tesk {

namespace {


// Heads the labels list; eventId maps it to "bell".
const QString DefaultAlias = QStringLiteral(".default");
// Every sound is played under this id, so that the last one can be asked after.
[[maybe_unused]] constexpr uint32_t PlayId = 1;

// The Windows aliases that installations have stored, mapped onto the
// freedesktop sound theme's event names.
const QHash<QString, QString>& WindowsAliases()
{
    // Keys are all lower case because eventId lowers the trimmed alias before the lookup, so
    // ".Default" and "SystemHand" both match.
    static const QHash<QString, QString> map = {
        {QStringLiteral(".default"), QStringLiteral("bell")},
        {QStringLiteral("systemdefault"), QStringLiteral("bell")},
        {QStringLiteral("systemasterisk"), QStringLiteral("dialog-information")},
        {QStringLiteral("systemexclamation"), QStringLiteral("dialog-warning")},
        {QStringLiteral("systemhand"), QStringLiteral("dialog-error")},
        {QStringLiteral("systemquestion"), QStringLiteral("dialog-question")},
        {QStringLiteral("systemnotification"), QStringLiteral("message")},
        {QStringLiteral("notification.default"), QStringLiteral("message")},
        {QStringLiteral("mailbeep"), QStringLiteral("message-new-email")},
        {QStringLiteral("notification.mail"), QStringLiteral("message-new-email")},
        {QStringLiteral("notification.im"), QStringLiteral("message-new-instant")},
        {QStringLiteral("notification.reminder"), QStringLiteral("alarm-clock-elapsed")},
        {QStringLiteral("deviceconnect"), QStringLiteral("device-added")},
        {QStringLiteral("devicedisconnect"), QStringLiteral("device-removed")},
        {QStringLiteral("systemexit"), QStringLiteral("service-logout")},
        {QStringLiteral("windowslogon"), QStringLiteral("service-login")},
    };
    return map;
}

} // namespace

struct SoundEvents::Private {
#ifdef TESK_HAVE_CANBERRA
    ca_context* context = nullptr;
    // Set after a failed creation: later calls return null without trying again or warning again.
    bool broken = false;

    ~Private()
    {
        if (context)
            ca_context_destroy(context);
    }

    ca_context* get()
    {
        if (context || broken)
            return context;
        // The pointer is reset on failure so the destructor never destroys a context that was not
        // made.
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            broken = true;
            qCWarning(lcSound) << "no sound context; event sounds are off";
            return nullptr;
        }
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "TESK Windows Visningsklient",
                                CA_PROP_APPLICATION_ID, "se.norvalis.tesk.vistor", nullptr);
        return context;
    }
#endif
};

SoundEvents::SoundEvents()
    : d(std::make_unique<Private>())
{
}

SoundEvents::~SoundEvents() = default;

QString SoundEvents::eventId(const QString& alias)
{
    const QString key = alias.trimmed();
    if (key.isEmpty())
        return QStringLiteral("bell");
    // Example: " MailBeep " trims to "MailBeep" and lowers to "mailbeep", giving
    // "message-new-email"; "phone-incoming" is not in the map and comes back unchanged, case kept.
    return WindowsAliases().value(key.toLower(), key);
}

bool SoundEvents::play(const QString& alias)
{
#ifdef TESK_HAVE_CANBERRA
    ca_context* c = d->get();
    if (!c)
        return false;
    const QByteArray id = eventId(alias).toUtf8();
    // Asynchronous: canberra plays on its own thread and we do not wait.
    const int rc = ca_context_play(c, PlayId, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION,
                                   "Ny kallelse", nullptr);
    // A failure is only logged at info level; the caller learns of it through the return value.
    if (rc != CA_SUCCESS)
        qCInfo(lcSound) << "event sound" << id << "not played:" << ca_strerror(rc);
    return rc == CA_SUCCESS;
#else
    Q_UNUSED(alias);
    return false;
#endif
}

bool SoundEvents::playing() const
{
#ifdef TESK_HAVE_CANBERRA
    int playing = 0;
    // Before the first play the context is null, and this returns false without creating one.
    return d->context && ca_context_playing(d->context, PlayId, &playing) == CA_SUCCESS && playing != 0;
#else
    return false;
#endif
}

QStringList SoundEvents::labels()
{
    QStringList names;
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Added when the standard locations leave it out, so the system-wide theme is still searched.
    if (!dirs.contains(QStringLiteral("/usr/share")))
        dirs << QStringLiteral("/usr/share");
    for (const QString& base : dirs) {
        const QDir stereo(base + QStringLiteral("/sounds/freedesktop/stereo"));
        const QStringList files =
            stereo.entryList({QStringLiteral("*.oga"), QStringLiteral("*.ogg"), QStringLiteral("*.wav")},
                             QDir::Files | QDir::Readable);
        for (const QString& f : files) {
            // Drops only the last suffix: "bell.oga" gives "bell". A name found in several folders
            // or formats is listed once.
            const QString name = QFileInfo(f).completeBaseName();
            if (!names.contains(name))
                names << name;
        }
    }
    std::sort(names.begin(), names.end());
    // Prepended after sorting so ".default" stays first whatever the theme's names sort to.
    names.prepend(DefaultAlias);
    return names;
}

} // namespace tesk
