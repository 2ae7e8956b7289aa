#pragma once

#include "speech/SpeechBackend.h"

#include <QStringList>

#include <memory>

namespace tesk {

class SpeechThreads;

// The platform's text to speech through Qt (speech-dispatcher or flite on
// Linux, SAPI on Windows).
//
// The synthesiser lives on a thread of its own and is reached only through
// queued calls: a speech daemon that hangs (it can stop answering while it
// shuts down) must not freeze the display. attach() returns at once and
// answers with attachFinished(): each engine is given attachTimeoutMs
// (speech-dispatcher lists every espeak-ng voice while it starts, which
// takes seconds and on a loaded machine half a minute), then the next is
// tried. A thread that does not end is left behind; no new synthesiser is
// started while one of an earlier attempt is still alive, and beyond
// maxLeftBehind of them attach() gives up at once.
// Speaking queues the texts here and hands them over one at a time, since
// a synthesiser told to say a text while it speaks drops the one it was on. A text that has not finished
// long after it should have counts as a failure; a text is reported spoken() only when the synthesiser said
// it began it, and notSpoken() when it never did. A thread hung inside the synthesiser reports nothing at
// all, which the speech service notices on its own thread.
//
// Without Qt TextToSpeech in the build, attach() returns false.
class QtSpeechBackend : public SpeechBackend {
    Q_OBJECT
public:
    struct Options {
        // Engines in the order tried; empty: preferredEngines().
        QStringList engines;
        // For each engine. Qt's speech-dispatcher engine lists every voice
        // while it starts: espeak-ng offers 13362 (each language with each
        // variant), which took 7 s on a two-core machine busy with builds
        // and up to 28 s when it was busier still. 10 s gave up on the
        // Swedish voice for flite's English.
        int attachTimeoutMs = 60000;
        // Threads of synthesisers left behind that may exist before no new
        // one is started.
        int maxLeftBehind = 2;
        // Shared by every backend of one factory; its own when null.
        std::shared_ptr<SpeechThreads> threads;
    };

    QtSpeechBackend();
    explicit QtSpeechBackend(Options options, QObject* parent = nullptr);
    ~QtSpeechBackend() override;

    bool attach() override;
    bool attaching() const override;
    QList<SpeechVoice> voices() override;
    bool setVoice(const QString& description) override;
    void setRate(int rate) override;
    void setVolume(int percent) override;
    void speak(const QString& text) override;
    void skip() override;

    // The engine attached to and the voice speaking now (empty before).
    QString engineName() const;
    QString currentVoice() const;
    // Why attach() failed, when it did.
    QString attachError() const;

    // What Qt offers here.
    static QStringList availableEngines();
    // The engines tried by default: those named in TESK_SPEECH_ENGINE
    // (comma-separated) when set, otherwise every available one with
    // speech-dispatcher first (it carries the Swedish voice of espeak-ng).
    static QStringList preferredEngines();
    // -10..10 onto Qt's -1.0..1.0.
    static double QtRate(int rate);

Q_SIGNALS:
    // The synthesiser said it began speaking this text.
    void begun(const QString& text);

private:
    void TryNext();
    void StartEngine(const QString& engine);
    void AttachTimedOut();
    void Attached(bool ok);

    struct Private;
    std::unique_ptr<Private> d;
};

// A fresh QtSpeechBackend for each creation of the engine.
SpeechBackendFactory QtSpeechBackendFactory(QtSpeechBackend::Options options = {});

} // namespace tesk
