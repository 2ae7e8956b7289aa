#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tesk {

// A text for the speech service and what its sender wants to hear back.
// A text that no engine spoke (none was ready, it failed or hung while
// speaking) is kept and said once an engine is back; the sender decides
// then what of it is still worth saying.
struct SpeechRequest {
    QString text;
    // Asked when a kept text is about to be said after all: the text to say
    // now, empty when nothing of it is wanted any more. Not set: the text
    // as it was.
    std::function<QString()> again;
    // Told once what became of the text: true when it was spoken to its
    // end, false when it was given up (dropped for newer texts, stopped by
    // the user, nothing of it left to say).
    std::function<void(bool spoken)> done;

    // The callbacks belong to this object: once it is gone they are not
    // called.
    void setOwner(QObject* o)
    {
        owner = o;
        owned = true;
    }
    bool ownerAlive() const { return !owned || !owner.isNull(); }

    QPointer<QObject> owner;
    bool owned = false;
};

} // namespace tesk
