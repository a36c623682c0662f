#pragma once

#include "tickets/TicketSettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QToolBar;
struct Ticket;
class TicketPreview;

// The print preview of the shown ticket: the page as the ticket printer will
// print it, over the picture of the blank form, at real size or zoomed;
// "打印" prints it as the ticket window's 打印 does.
class TicketPreviewWindow : public QDialog {
    Q_OBJECT
public:
    TicketPreviewWindow(const Ticket &ticket, const TicketSettings::PrintOffsets &offsets,
                        QWidget *parent = nullptr);

    TicketPreview *preview() const { return preview_; }
    // The mark the page will carry as a reprint, shown on it and named in the
    // info line.
    void showReprintMark(const QString &mark, const TicketSettings::MarkPlace &place);

Q_SIGNALS:
    void printRequested();

private:
    QToolBar *toolbar_;
    QComboBox *zoomChoice_;
    QLabel *infoLabel_;
    TicketPreview *preview_;
};
