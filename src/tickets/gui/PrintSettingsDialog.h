#pragma once

#include "store/DataStore.h"
#include "tickets/TicketSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Ticket;
class TicketPreview;

// Keeps the two print offsets that shift the printed ticket on the paper,
// the place of the mark a reprint carries ("补打 第2次 …"), the place and
// side of the ticket's code (printed only once the plant switches it on with
// "打印二维码") and the ticket printer of this workstation. Beside them, the ticket as it will
// land on the form with the offsets as typed, and the calibration page that
// shows where the printer puts each place.
class PrintSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The preview shows the ticket the window shows, or a made-up one when
    // the window shows none.
    // The offsets are read from and stored on conn.
    explicit PrintSettingsDialog(const Connection &conn, const Ticket *shown = nullptr,
                                 QWidget *parent = nullptr);

    TicketPreview *preview() const { return preview_; }

private:
    const Connection &conn_;
    void save();
    // A refused box: the message naming it, which then gets the focus;
    // false when the check found nothing wrong.
    bool refused(const TicketSettings::PlaceCheck &check);
    void followOffsets();
    void followPrinter();
    void printCalibration();
    QString chosenPrinter() const;

    QLineEdit *offsetBoxes_[2];
    QLineEdit *markBoxes_[2]; // where a reprint's mark goes: down, across
    QString shownMark_[2];    // what they showed at opening
    QCheckBox *codePrinted_;  // whether tickets carry their code
    QLineEdit *codeBoxes_[3]; // the code's place: down, across; its side
    TicketSettings::CodePlaceTexts shownCode_;
    TicketSettings::CodePlaceTexts typedCode() const;
    bool codeChanged() const;
    void followCodeSwitch();

    QComboBox *printerChoice_;
    QPushButton *calibrateButton_;
    TicketPreview *preview_;
    QLabel *previewCaption_;
};
