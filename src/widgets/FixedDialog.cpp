/*
 * Builds fixed-size dialogs without layouts: widgets get absolute places, converted from twips
 * through Twips, so nothing shifts to fit a longer caption or larger font. No state is kept
 * between calls; the widgets made belong to the parent passed in. setUp prepares the window first,
 * then rows, labels and buttons are added one by one, addRow being put together from addLabel and
 * nameByLabel.
 */
#include "widgets/FixedDialog.h"

#include "widgets/Twips.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
QRect rectOf(const FixedDialog::Place &p) {
    return Twips::rect(p.left, p.top, p.width, p.height);
}
} // namespace

void FixedDialog::setUp(QDialog *dialog, const Frame &frame) {
    // Changing the flags of a visible window hides it, so this has to happen before the dialog is
    // shown.
    dialog->setWindowFlags(Flags);
    dialog->setObjectName(frame.objectName);
    dialog->setWindowTitle(frame.caption);
    dialog->setModal(frame.modal);
    if (frame.fontPoints > 0)
        dialog->setFont(Twips::font(QStringLiteral("宋体"), frame.fontPoints));
    dialog->setFixedSize(Twips::size(frame.width, frame.height));
    if (frame.centredOnScreen)
        centreOnScreen(dialog);
}

void FixedDialog::centreOnScreen(QWidget *window) {
    // The window's size must be final here, as half of it is subtracted; setUp therefore fixes the
    // size first. In an available area of 1920 by 1040 at the origin, a 400 by 300 window moves to
    // 959 - 199 = 760, 519 - 149 = 370. Without a screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QLabel *FixedDialog::addLabel(QWidget *parent, const QString &objectName, const QString &caption,
                              const Place &place, Qt::Alignment alignment) {
    auto *label = new QLabel(caption, parent);
    label->setObjectName(objectName);
    label->setGeometry(rectOf(place));
    label->setAlignment(alignment);
    return label;
}

void FixedDialog::nameByLabel(QWidget *box, QLabel *label) {
    QString name = label->text();
    // One closing colon at most is removed, full-width or ASCII.
    if (name.endsWith(QStringLiteral("：")) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    box->setAccessibleName(name);
    label->setBuddy(box);
}

FixedDialog::LabelledBox FixedDialog::addRow(QWidget *parent, const Row &row, Qt::Alignment labelAlignment) {
    QLabel *label = addLabel(parent, row.labelName, row.caption, row.label, labelAlignment);
    auto *box = new QLineEdit(parent);
    box->setObjectName(row.boxName);
    box->setGeometry(rectOf(row.box));
    nameByLabel(box, label);
    return {label, box};
}

// The combo box must already be editable, since its line edit takes the completer. Suggestions
// come from the model it has at this moment.
void FixedDialog::keepTypedText(QComboBox *combo) {
    // The list box's own completer writes the rest of the first matching
    // entry into the box, ignoring case: "D0" would be saved as "D01".
    auto *completer = new QCompleter(combo->model(), combo);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // Leaving the box picks an entry that equals the text in this sense:
    // only the very same text.
    completer->setCaseSensitivity(Qt::CaseSensitive);
    combo->setCompleter(completer);
}

void FixedDialog::setPasswordStyle(QLineEdit *box) {
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

QPushButton *FixedDialog::addButton(QWidget *parent, const QString &objectName, const QString &caption,
                                    const Place &place) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setGeometry(rectOf(place));
    button->setAccessibleName(caption);
    // Push buttons inside a QDialog start as auto-default, so Enter in a text box could press one.
    // A default button has to be chosen explicitly by the caller.
    button->setAutoDefault(false);
    return button;
}

QList<QPushButton *> FixedDialog::addButtons(QWidget *parent, const QString &arrayName,
                                             const QList<ButtonAt> &buttons, int width, int height) {
    QList<QPushButton *> made;
    // The position in the list is the index in the name, so reordering the list renames the
    // buttons.
    for (int i = 0; i < buttons.size(); ++i) {
        const ButtonAt &b = buttons[i];
        QPushButton *button = addButton(parent, QStringLiteral("%1(%2)").arg(arrayName).arg(i), b.caption,
                                        {b.left, b.top, width, height});
        made << button;
    }
    return made;
}
