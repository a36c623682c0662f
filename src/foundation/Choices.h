#pragma once

#include <QAbstractButton>
#include <QObject>

#include <memory>
#include <utility>

// Option buttons and check boxes act on their change of state, not on a
// click: a mouse click, the keyboard (space, arrow keys between options) and
// a screen reader's "toggle" or "press" all end in the same change, and each
// change acts once.
namespace Choices {

// Runs `act` when the option comes to be chosen, by whatever means, and when
// a person presses the option that is already chosen (that changes nothing,
// but asks for the choice again, as a click on it always did).
template <typename Act> void onChosen(QAbstractButton *option, QObject *context, Act act) {
    auto chosenBefore = std::make_shared<bool>(false);
    QObject::connect(option, &QAbstractButton::pressed, context,
                     [option, chosenBefore] { *chosenBefore = option->isChecked(); });
    QObject::connect(option, &QAbstractButton::toggled, context, [act](bool on) {
        if (on)
            act();
    });
    QObject::connect(option, &QAbstractButton::clicked, context, [act, chosenBefore] {
        // A click that chose the option has acted through `toggled` already.
        if (std::exchange(*chosenBefore, false))
            act();
    });
}

// Runs `act(checked)` whenever the check box changes, by whatever means.
template <typename Act> void onToggled(QAbstractButton *box, QObject *context, Act act) {
    QObject::connect(box, &QAbstractButton::toggled, context, act);
}

} // namespace Choices
