#pragma once

#include "foundation/MessageTypes.h"

#include <QList>
#include <QString>

class QImage;
class QWidget;

// Every message box of the program goes through here, so that tests can read
// what was shown and give the answer a person would give.
namespace MsgBox {

Answer show(QWidget *parent, const QString &text, const QString &title, Icon icon,
            Buttons buttons = Buttons::Ok);

inline void warning(QWidget *parent, const QString &text, const QString &title) {
    show(parent, text, title, Icon::Warning);
}
inline void information(QWidget *parent, const QString &text, const QString &title) {
    show(parent, text, title, Icon::Information);
}
inline void critical(QWidget *parent, const QString &text, const QString &title) {
    show(parent, text, title, Icon::Critical);
}
// A presenter that shows messages over the given window.
Presenter presenterFor(QWidget *parent);

// A question with Yes and No; true for Yes.
inline bool question(QWidget *parent, const QString &text, const QString &title) {
    return show(parent, text, title, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

// Test control. While recording, no box is displayed: each one is recorded
// and answered by the responder, else by the next queued answer, else as
// closed without a choice (unanswered).
namespace Test {
void startRecording();
void stopRecording();
void queueAnswer(Answer answer);
void setResponder(std::function<Answer(const Shown &)> responder);
QList<Shown> shown();
QList<Shown> takeShown();
// The box of a message as the program shows it, drawn for a picture.
QImage picture(const Shown &message);
} // namespace Test

} // namespace MsgBox
