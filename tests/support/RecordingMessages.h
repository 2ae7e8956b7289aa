#pragma once

#include "common/UserMessages.h"

#include <QPointer>
#include <QStringList>

#include <deque>
#include <vector>

namespace tesk::test {

// Records every message instead of showing it; every call is recorded, also
// a repeated text, so a test sees a caller that asks twice. A question stays
// open until the test answers it (answer()) or the caller withdraws it. An
// answer queued in `answers` is given from the event loop, the way a person
// answers: never inside AskYesNo itself.
class RecordingMessages : public UserMessages {
public:
    struct Balloon {
        QString title;
        QString text;
        BalloonTarget target;
        int hideAfterMs = 0;
        int kind = 0;
    };
    struct Question {
        QString text;
        QuestionId id = 0;
        bool hasContext = false;
        QPointer<const QObject> context;
        Answer answer;
        bool open = true;
        bool withdrawn = false;
    };

    QStringList infos;
    QStringList questions;
    std::vector<Balloon> balloons;
    std::deque<bool> answers;
    std::vector<Question> asked;

    void ShowInfoMessage(const QString& text) override { infos << text; }
    QuestionId AskYesNo(const QString& text, const QObject* context, Answer answer) override;
    void WithdrawQuestion(QuestionId id) override;
    void ShowBalloon(const QString& title, const QString& text, const BalloonTarget& target, int hideAfterMs,
                     int kind) override
    {
        balloons.push_back({title, text, target, hideAfterMs, kind});
    }

    // Questions still on "screen".
    int openQuestions() const;
    // Answers the oldest open question as a person would; false when none
    // is open.
    bool answerOldest(bool yes);

private:
    QObject m_alive; // queued answers die with the recorder
};

} // namespace tesk::test
