#pragma once

#include <QPoint>
#include <QPointer>
#include <QObject>
#include <QString>

#include <functional>

namespace tesk {

// Where a balloon points: at a window (a form or control) or at a point in
// screen coordinates.
struct BalloonTarget {
    QPointer<QObject> window; // a QWidget when set
    QPoint point;

    static BalloonTarget at(QObject* w) { return {w, {}}; }
    static BalloonTarget at(QPoint p) { return {nullptr, p}; }
};

// Balloon kinds and the icon each selects: 1 error, 2 information,
// 3 question; any other kind shows the information icon.
enum BalloonKind { BalloonError = 1, BalloonInfo = 2, BalloonQuestion = 3 };

// The few ways every window tells the user things. Nothing here waits for a
// person: a display on a corridor wall may keep a box open for weeks, and
// calls must go on arriving, being painted and announced meanwhile. The
// application uses the widget implementation (boxes with Swedish captions,
// our balloon); tests record.
class UserMessages {
public:
    // One question on screen; 0 is none.
    using QuestionId = quint64;
    // true on Ja; a question closed any other way is answered Nej.
    using Answer = std::function<void(bool yes)>;

    virtual ~UserMessages() = default;

    // Information box, title "Information", one OK button. Shows it and
    // returns at once; a text already on screen is not shown a second time.
    virtual void ShowInfoMessage(const QString& text) = 0;
    // Question, title "Fråga", Ja (default) and Nej. Shows it and returns at
    // once; `answer` runs once, when a person answers, unless `context` is
    // gone by then (a null context never is) or the question was withdrawn.
    // The same text already on screen is not asked a second time: the open
    // question is kept, its answer now goes to the newest `answer` alone,
    // and its id is returned.
    virtual QuestionId AskYesNo(const QString& text, const QObject* context, Answer answer) = 0;
    // Closes the question without an answer (it no longer applies). An id
    // that is answered, withdrawn or 0 is ignored.
    virtual void WithdrawQuestion(QuestionId id) = 0;
    // The one balloon of the program; a new one replaces a visible one.
    virtual void ShowBalloon(const QString& title, const QString& text, const BalloonTarget& target,
                             int hideAfterMs, int kind) = 0;

    void ShowInfoBalloon(const QString& text, QObject* form)
    {
        ShowBalloon(QStringLiteral("Information"), text, BalloonTarget::at(form), 5000, BalloonInfo);
    }
    void ShowInfoBalloonAt(const QString& text, QPoint point)
    {
        ShowBalloon(QStringLiteral("Information"), text, BalloonTarget::at(point), 5000, BalloonInfo);
    }
};

} // namespace tesk
