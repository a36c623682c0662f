#pragma once

#include <QString>

#include <functional>

// What a message box says and asks. The core describes its messages with
// these; the GUI shows them (MsgBox.h).
namespace MsgBox {

enum class Icon { None, Information, Warning, Question, Critical };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Shown {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// Shows a message and gives the answer.
using Presenter = std::function<Answer(const Shown &)>;

} // namespace MsgBox
