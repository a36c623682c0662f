#pragma once

#include <QString>

#include <functional>

// What a message box says and asks. The core describes its messages with
// these; the GUI shows them (MsgBox.h).
namespace MsgBox {

enum class Icon { None, Information, Warning, Question, Critical };
// YesNoCancel: a question whose third answer leaves everything as it is.
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct Shown {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// The answer of a box closed without a choice: Ok, No, or Cancel where offered.
inline Answer unanswered(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

// Shows a message and gives the answer.
using Presenter = std::function<Answer(const Shown &)>;

} // namespace MsgBox
