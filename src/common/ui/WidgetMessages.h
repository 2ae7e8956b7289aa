#pragma once

#include "common/UserMessages.h"
#include "common/ui/MessagePresenter.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace tesk {

class BalloonHint;

// The program's user messages on screen: message boxes with the Swedish
// captions, shown and kept by the presenter without waiting for them, and
// the one balloon of the program. "\r" in a text is a line break; texts are
// shown as plain text, never as markup.
class WidgetMessages : public UserMessages {
public:
    explicit WidgetMessages(QWidget* dialogParent = nullptr);
    ~WidgetMessages() override;

    // The window the boxes stay above (none: top-level boxes). They are
    // modal to nothing.
    void setDialogParent(QWidget* parent) { m_parent = parent; }

    void ShowInfoMessage(const QString& text) override;
    QuestionId AskYesNo(const QString& text, const QObject* context, Answer answer) override;
    void WithdrawQuestion(QuestionId id) override;
    // kind selects the image (BalloonHint::ImageIndexForKind); the
    // description shown is the text followed by "\r". A target window that
    // no longer exists falls back to the target's point.
    void ShowBalloon(const QString& title, const QString& text, const BalloonTarget& target, int hideAfterMs,
                     int kind) override;

    // The balloon, created at the first ShowBalloon; null before.
    BalloonHint* balloon() const { return m_balloon.get(); }

    // The boxes on screen.
    MessagePresenter& presenter() { return m_presenter; }

    // The boxes as shown, without showing them; for tests and for callers
    // that need a box with these captions.
    std::unique_ptr<QMessageBox> makeInfoBox(const QString& text) const;
    std::unique_ptr<QMessageBox> makeYesNoBox(const QString& text) const;

private:
    QPointer<QWidget> m_parent;
    std::unique_ptr<BalloonHint> m_balloon;
    MessagePresenter m_presenter;
};

} // namespace tesk
