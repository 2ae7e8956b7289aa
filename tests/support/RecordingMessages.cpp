/*
 * Records questions and decides when their callbacks run. A queued answer arrives through a
 * zero-delay timer tied to m_alive; answerOldest answers at once. Both close the question first
 * and skip the callback whose context object is gone.
 */
#include "RecordingMessages.h"

#include <QTimer>

#include <algorithm>

namespace tesk::test {

UserMessages::QuestionId RecordingMessages::AskYesNo(const QString& text, const QObject* context, Answer answer)
{
    questions << text;
    Question q;
    q.text = text;
    // Ids follow list order, so question 3 lives at asked[2]; 0 is never issued.
    q.id = asked.size() + 1;
    q.hasContext = context != nullptr;
    q.context = context;
    q.answer = std::move(answer);
    asked.push_back(std::move(q));
    if (!answers.empty()) {
        const bool yes = answers.front();
        answers.pop_front();
        // The id is captured, not a reference, since the vector may grow before the timer fires.
        QTimer::singleShot(0, &m_alive, [this, id = asked.back().id, yes] {
            Question& open = asked[id - 1];
            if (!open.open)
                return;
            open.open = false;
            // Copied: the answer may ask again and grow the list.
            const Answer answer = open.answer;
            if (answer && (!open.hasContext || open.context))
                answer(yes);
        });
    }
    return asked.back().id;
}

void RecordingMessages::WithdrawQuestion(QuestionId id)
{
    // Ignores 0, ids never issued, and already closed questions.
    if (id == 0 || id > asked.size())
        return;
    Question& q = asked[id - 1];
    if (!q.open)
        return;
    q.open = false;
    q.withdrawn = true;
}

int RecordingMessages::openQuestions() const
{
    return static_cast<int>(std::count_if(asked.begin(), asked.end(), [](const Question& q) { return q.open; }));
}

bool RecordingMessages::answerOldest(bool yes)
{
    // The oldest is the first open one in asked order.
    const auto it = std::find_if(asked.begin(), asked.end(), [](const Question& q) { return q.open; });
    if (it == asked.end())
        return false;
    it->open = false;
    // Copied: the answer may ask again and grow the list.
    const Answer answer = it->answer;
    if (answer && (!it->hasContext || it->context))
        answer(yes);
    return true;
}

} // namespace tesk::test
