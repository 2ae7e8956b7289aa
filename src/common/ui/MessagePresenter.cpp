#include "common/ui/MessagePresenter.h"

#include "common/LogCategories.h"

#include <QMessageBox>

#include <algorithm>

namespace tesk {

struct MessagePresenter::Open {
    // The box may go with its parent window before we let go of it.
    QPointer<QMessageBox> box;
    bool question = false;
    QString text;
    UserMessages::QuestionId id = 0;
    bool hasContext = false;
    QPointer<const QObject> context;
    UserMessages::Answer answer;
};

namespace {

void Raise(QMessageBox& box)
{
    box.raise();
    box.activateWindow();
}

} // namespace

MessagePresenter::MessagePresenter(QObject* parent)
    : QObject(parent)
{
}

MessagePresenter::~MessagePresenter()
{
    // Nobody is left to hear an answer: the boxes go without one.
    for (Open& entry : m_open) {
        if (entry.box) {
            entry.box->disconnect(this);
            entry.box->deleteLater();
        }
    }
}

MessagePresenter::Open* MessagePresenter::find(bool question, const QString& text)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(),
                                 [&](const Open& e) { return e.box && e.question == question && e.text == text; });
    return it == m_open.end() ? nullptr : &*it;
}

QMessageBox* MessagePresenter::presentInfo(std::unique_ptr<QMessageBox> box)
{
    if (Open* open = find(false, box->text())) {
        qCInfo(lcMessages) << "box already on screen";
        Raise(*open->box);
        Q_EMIT boxPresented();
        return open->box;
    }
    Open entry;
    entry.text = box->text();
    entry.box = box.release();
    return show(std::move(entry));
}

UserMessages::QuestionId MessagePresenter::presentQuestion(std::unique_ptr<QMessageBox> box, const QObject* context,
                                                           UserMessages::Answer answer)
{
    if (Open* open = find(true, box->text())) {
        qCInfo(lcMessages) << "question already on screen";
        open->hasContext = context != nullptr;
        open->context = context;
        open->answer = std::move(answer);
        Raise(*open->box);
        Q_EMIT boxPresented();
        return open->id;
    }
    Open entry;
    entry.question = true;
    entry.text = box->text();
    entry.id = ++m_lastId;
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.answer = std::move(answer);
    entry.box = box.release();
    const UserMessages::QuestionId id = entry.id;
    show(std::move(entry));
    return id;
}

QMessageBox* MessagePresenter::show(Open entry)
{
    makeRoom();
    QMessageBox* box = entry.box;
    // Modal to nothing: an open box must not stop input to the board or to
    // the settings dialog, and must never be run in a loop of its own.
    box->setWindowModality(Qt::NonModal);
    connect(box, &QDialog::finished, this, [this, box] { finished(box); });
    // Gone with its parent window: no answer, and out of the list. A widget
    // says so before its guards are cleared: compared by address.
    connect(box, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_open, [gone](const Open& e) { return !e.box || static_cast<QObject*>(e.box.data()) == gone; });
    });
    m_open.push_back(std::move(entry));
    box->show();
    Raise(*box);
    Q_EMIT boxPresented();
    return box;
}

void MessagePresenter::makeRoom()
{
    while (m_open.size() >= static_cast<size_t>(MaxOpenBoxes)) {
        // Information first: a question's asker is waiting for its answer.
        auto oldest = std::find_if(m_open.begin(), m_open.end(), [](const Open& e) { return !e.question; });
        if (oldest == m_open.end())
            oldest = m_open.begin();
        qCInfo(lcMessages) << "too many boxes open; the oldest is closed";
        Open taken = close(oldest);
        // A question that gives way counts as answered "no", so that its
        // asker does not wait for it for ever (and may ask again). Told
        // later: an answer that asks again must not come back in here.
        if (taken.question && taken.answer) {
            QMetaObject::invokeMethod(
                this,
                [answer = std::move(taken.answer), hasContext = taken.hasContext, context = taken.context] {
                    if (!hasContext || context)
                        answer(false);
                },
                Qt::QueuedConnection);
        }
    }
}

void MessagePresenter::finished(QMessageBox* box)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(), [box](const Open& e) { return e.box == box; });
    if (it == m_open.end())
        return;
    // Out of the list before the answer runs: the answer may ask again.
    Open entry = close(it);
    if (!entry.question)
        return;
    QAbstractButton* clicked = box->clickedButton();
    const bool yes = clicked && box->buttonRole(clicked) == QMessageBox::YesRole;
    qCInfo(lcMessages) << "answered:" << (yes ? "Ja" : "Nej");
    if (!entry.answer || (entry.hasContext && !entry.context))
        return;
    entry.answer(yes);
}

MessagePresenter::Open MessagePresenter::close(std::vector<Open>::iterator entry)
{
    Open taken = std::move(*entry);
    m_open.erase(entry);
    if (taken.box) {
        taken.box->disconnect(this);
        taken.box->hide();
        taken.box->deleteLater();
    }
    return taken;
}

void MessagePresenter::withdraw(UserMessages::QuestionId id)
{
    if (id == 0)
        return;
    const auto it = std::find_if(m_open.begin(), m_open.end(), [id](const Open& e) { return e.id == id; });
    if (it == m_open.end())
        return;
    qCInfo(lcMessages) << "question withdrawn";
    close(it);
}

QList<QMessageBox*> MessagePresenter::openBoxes() const
{
    QList<QMessageBox*> boxes;
    for (const Open& entry : m_open) {
        if (entry.box)
            boxes << entry.box;
    }
    return boxes;
}

} // namespace tesk
