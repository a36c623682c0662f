/*
 * Cleans the text in place and accepts every input. The cursor goes to the kept length of what
 * stood before it: if five characters keep three, position 5 becomes 3.
 */
#include "widgets/PlainTextValidator.h"

#include "foundation/PlainText.h"

#include <QLineEdit>

QValidator::State PlainTextValidator::validate(QString &input, int &pos) const {
    if (!PlainText::isPlain(input)) {
        const qsizetype before = PlainText::kept(input.left(pos)).size();
        input = PlainText::kept(input);
        pos = static_cast<int>(qMin(before, input.size()));
    }
    return Acceptable;
}

void PlainTextValidator::giveTo(QLineEdit *edit) {
    if (edit && !edit->validator())
        edit->setValidator(new PlainTextValidator(edit));
}
