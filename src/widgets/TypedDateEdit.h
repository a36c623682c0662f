#pragma once

#include "foundation/TypedDate.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <functional>

// A date box that takes a date typed whole, as clerks type the dates of the
// tickets: eight digits (yyyymmdd) or with separators (2026-12-05). What is
// typed stays as typed until the box is left (Tab, Enter, a click
// elsewhere) or the toolbar is used; then it becomes the box's date, or,
// when it is no date, is refused and the box keeps its date. Escape puts
// the date back. The arrow keys and the calendar work as in any date box.
// A read-only box takes nothing typed, as a read-only date box does not.
class TypedDateEdit : public QDateEdit {
public:
    TypedDateEdit(QWidget *parent, std::function<void(const QString &)> refuse)
        : QDateEdit(parent), refuse_(std::move(refuse)) {}

    // Takes what was typed; false when it was refused.
    bool commitTyped() {
        if (!typing_)
            return true;
        typing_ = false;
        const std::optional<QDate> date = TypedDate::read(typed_);
        const QString typed = typed_;
        typed_.clear();
        if (date && *date >= minimumDate() && *date <= maximumDate()) {
            setDate(*date);
            setDateTime(dateTime()); // shown in the box's own form
            return true;
        }
        setDate(kept_); // the date it had, shown again
        setDateTime(dateTime());
        if (!typed.trimmed().isEmpty() && refuse_)
            refuse_(typed);
        return typed.trimmed().isEmpty();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        const QString text = event->text();
        const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        const bool dateCharacter = !isReadOnly() && text.size() == 1 && plain &&
                                   (text[0].isDigit() || text == QLatin1String("-") ||
                                    text == QLatin1String("/") || text == QLatin1String("."));
        if (dateCharacter) {
            if (!typing_) {
                typing_ = true;
                typed_.clear();
                kept_ = date();
            }
            typed_ += text;
            showTyped();
            return;
        }
        if (typing_) {
            switch (event->key()) {
            case Qt::Key_Backspace:
                typed_.chop(1);
                showTyped();
                return;
            case Qt::Key_Escape:
                typing_ = false;
                typed_.clear();
                setDate(kept_);
                setDateTime(dateTime());
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                commitTyped();
                return;
            default:
                commitTyped();
                break;
            }
        }
        QDateEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override {
        commitTyped();
        QDateEdit::focusOutEvent(event);
    }

private:
    // The box shows the digits as typed; the date box does not read them meanwhile.
    void showTyped() {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(typed_);
        lineEdit()->setCursorPosition(static_cast<int>(typed_.size()));
    }

    std::function<void(const QString &)> refuse_;
    bool typing_ = false;
    QString typed_;
    QDate kept_; // the date before the typing
};
