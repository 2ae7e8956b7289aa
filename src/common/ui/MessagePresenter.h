#pragma once

#include "common/UserMessages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QMessageBox;

namespace tesk {

// Keeps the program's message boxes on screen without ever waiting for
// them: each is shown non-modal and the call returns at once. A display on
// a wall may show a box for weeks while calls go on arriving, so a box
// blocks neither the board, the sockets, the timers nor input to any other
// window; staff can confirm calls on the board beside an open box.
//
// A box whose kind and text are already on screen is not shown again: the
// open one is raised (the newest occurrence wins). At most MaxOpenBoxes are
// open; beyond that the oldest information box gives way (a question only
// when nothing else is left, and then as answered "no"), so a server that
// sends ever new error texts cannot pile up windows without end.
class MessagePresenter : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxOpenBoxes = 16;

    explicit MessagePresenter(QObject* parent = nullptr);
    ~MessagePresenter() override;

    // Shows the information box, or raises the open one with its text.
    // Returns the box on screen.
    QMessageBox* presentInfo(std::unique_ptr<QMessageBox> box);
    // Shows the question; `answer` runs once with true when the button
    // clicked has the yes role (any other way of closing is no), unless
    // `context` was given and is gone by then. The same text already asked
    // keeps its box and id; its answer goes to the newest caller.
    UserMessages::QuestionId presentQuestion(std::unique_ptr<QMessageBox> box, const QObject* context,
                                             UserMessages::Answer answer);
    // Closes the question without an answer; unknown ids are ignored.
    void withdraw(UserMessages::QuestionId id);

    // The boxes on screen, oldest first.
    QList<QMessageBox*> openBoxes() const;

Q_SIGNALS:
    // A box was shown or an open one raised for a repeated text.
    void boxPresented();

private:
    struct Open;
    Open* find(bool question, const QString& text);
    QMessageBox* show(Open entry);
    void finished(QMessageBox* box);
    // Takes the box off the screen and out of the list, unanswered.
    Open close(std::vector<Open>::iterator entry);
    void makeRoom();

    std::vector<Open> m_open; // oldest first
    UserMessages::QuestionId m_lastId = 0;
};

} // namespace tesk
