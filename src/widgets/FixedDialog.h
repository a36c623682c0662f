#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The program's fixed-size dialogs (password change, database settings, the
// ticket search, company name, print offsets, and those built like them):
// their frame, and their rows of a label and a box and of buttons, placed in
// twips.
namespace FixedDialog {

// A title and a close box, neither minimise nor maximise box, a fixed border.
inline constexpr Qt::WindowFlags Flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// A place in twips.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Frame {
    QString objectName;
    QString caption;
    int width = 0; // twips
    int height = 0;
    // "宋体" of this size for the dialog and all it holds; 0 keeps the
    // application's font.
    double fontPoints = 0;
    // Modal dialogs block their opener even when shown without exec().
    bool modal = true;
    // Otherwise the dialog opens centred over the window that opened it.
    bool centredOnScreen = false;
};

// Object name, caption, the shared window flags, the fixed size, font and
// modality. Call it first, before the dialog's controls are made.
void setUp(QDialog *dialog, const Frame &frame);

// Moves a window so that it stands in the middle of the primary screen.
void centreOnScreen(QWidget *window);

// A label at its place.
QLabel *addLabel(QWidget *parent, const QString &objectName, const QString &caption, const Place &place,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The box that a label names: the label's buddy, and read by a screen reader
// as the label's caption without a closing colon ("原密码：" reads 原密码).
void nameByLabel(QWidget *box, QLabel *label);

// One row: a label and the text box it names.
struct Row {
    QString labelName;
    QString caption;
    Place label;
    QString boxName;
    Place box;
};
struct LabelledBox {
    QLabel *label;
    QLineEdit *box;
};
LabelledBox addRow(QWidget *parent, const Row &row,
                   Qt::Alignment labelAlignment = Qt::AlignLeft | Qt::AlignVCenter);

// An editable drop-down list keeps what is typed: the entries that begin
// with the typed text are offered in a popup list and replace the text only
// when one is picked.
void keepTypedText(QComboBox *combo);

// A password box: what is typed shows as "*".
void setPasswordStyle(QLineEdit *box);

// A button at its place, read by a screen reader as its caption. Taking the
// focus does not make it the default button.
QPushButton *addButton(QWidget *parent, const QString &objectName, const QString &caption,
                       const Place &place);

// The buttons of one control array, named arrayName(0), arrayName(1), ...,
// each of the given size; the caller connects each to what it does.
struct ButtonAt {
    QString caption;
    int left = 0;
    int top = 0;
};
QList<QPushButton *> addButtons(QWidget *parent, const QString &arrayName, const QList<ButtonAt> &buttons,
                                int width, int height);

} // namespace FixedDialog
