#pragma once

#include <QValidator>

class QLineEdit;

// Keeps a line edit's text plain (PlainText::kept) on every way a text gets
// in: typing, pasting, the program's own setText and a screen reader's or a
// dictation tool's actions through the accessibility interface, all of
// which Qt's line edit runs through its validator.
class PlainTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;

    // The program's application object gives every line edit that has no
    // validator of its own this one, when it is first shown.
    static void giveTo(QLineEdit *edit);
};
