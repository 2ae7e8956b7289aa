/*
 * Builds the program's message boxes and hands them to the presenter, which shows them without
 * waiting. Balloons go to a single BalloonHint instead. Each box text passes through ScreenText
 * and is set as plain text. Information boxes get one OK button, which is both the default and the
 * Escape button. Questions default to yes, and Escape chooses no. Every text is logged first, with
 * line breaks flattened to spaces so each entry stays on one log line.
 */
#include "common/ui/WidgetMessages.h"

#include "common/LogCategories.h"
#include "protocol/TextHelpers.h"
#include "common/ui/BalloonHint.h"
#include "common/ui/DialogCaptions.h"

#include <QMessageBox>
#include <QPushButton>

namespace tesk {
namespace {

std::unique_ptr<QMessageBox> makeBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QWidget* parent)
{
    // The box starts without standard buttons. The callers add their own captioned ones, and the
    // roles of those buttons decide the answer the presenter reports.
    auto box = std::make_unique<QMessageBox>(icon, title, ScreenText(text), QMessageBox::NoButton, parent);
    // Server texts and error messages may hold "<" and "&"; never markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

WidgetMessages::WidgetMessages(QWidget* dialogParent)
    : m_parent(dialogParent)
{
}

WidgetMessages::~WidgetMessages() = default;

std::unique_ptr<QMessageBox> WidgetMessages::makeInfoBox(const QString& text) const
{
    auto box = makeBox(QMessageBox::Information, captions::Information, text, m_parent);
    QPushButton* ok = box->addButton(captions::Ok, QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

std::unique_ptr<QMessageBox> WidgetMessages::makeYesNoBox(const QString& text) const
{
    auto box = makeBox(QMessageBox::Question, captions::Confirmation, text, m_parent);
    QPushButton* yes = box->addButton(captions::Yes, QMessageBox::YesRole);
    QPushButton* no = box->addButton(captions::No, QMessageBox::NoRole);
    box->setDefaultButton(yes);
    // Escape picks no, which matches the presenter's rule that any close other than a yes-role
    // click counts as no.
    box->setEscapeButton(no);
    return box;
}

void WidgetMessages::ShowInfoMessage(const QString& text)
{
    // The log shows the same ScreenText form that the box displays, on one line.
    qCInfo(lcMessages).noquote() << "box:" << ScreenText(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_presenter.presentInfo(makeInfoBox(text));
}

UserMessages::QuestionId WidgetMessages::AskYesNo(const QString& text, const QObject* context, Answer answer)
{
    qCInfo(lcMessages).noquote() << "question:" << ScreenText(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return m_presenter.presentQuestion(makeYesNoBox(text), context, std::move(answer));
}

void WidgetMessages::WithdrawQuestion(QuestionId id)
{
    m_presenter.withdraw(id);
}

void WidgetMessages::ShowBalloon(const QString& title, const QString& text, const BalloonTarget& target,
                                 int hideAfterMs, int kind)
{
    // A balloon may list calls (names of staff and rooms): its text only
    // at debug level.
    qCInfo(lcMessages).noquote() << "balloon:" << title;
    qCDebug(lcMessages).noquote() << "balloon text:" << ScreenText(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Created at the first balloon and reused for every later one.
    if (!m_balloon)
        m_balloon = std::make_unique<BalloonHint>();
    const QString description = text + QLatin1Char('\r');
    const int image = BalloonHint::ImageIndexForKind(kind);
    // If the target's window is gone or is not a widget, the balloon is shown at target.point
    // instead.
    if (const auto* window = qobject_cast<const QWidget*>(target.window.data()))
        m_balloon->showAtWindow(title, description, window, hideAfterMs, image);
    else
        m_balloon->showAtPoint(title, description, target.point, hideAfterMs, image);
}

} // namespace tesk
