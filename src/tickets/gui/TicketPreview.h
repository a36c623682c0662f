#pragma once

#include "tickets/gui/TicketPage.h"
#include "widgets/PagePreview.h"

// A ticket as it will land on the paper: the texts at their places over
// the picture of the blank form, at real size or zoomed. Used by the print
// preview and beside the offsets of the print offset dialog.
class TicketPreview : public PagePreview {
    Q_OBJECT
public:
    explicit TicketPreview(QWidget *parent = nullptr);

    // The paper of the printer chosen (empty text: the default printer). A
    // printer that has gone away is replaced by the default printer, and
    // without any printer an A4 sheet drawn from its corner stands in; what
    // to tell the user is then in *fallback or *error.
    static TicketPage::Paper PaperFor(const QString &printer, QString *fallback, QString *error);

    void setPaper(const TicketPage::Paper &paper);
    // The 25 texts in printing order.
    void setTexts(const QStringList &texts);
    void setOffsets(const TicketSettings::PrintOffsets &offsets);
    // The mark a reprint carries, at its place (shifted by the offsets as
    // the texts are); empty text shows none.
    void setReprintMark(const QString &text, const TicketSettings::MarkPlace &place);
    QString reprintMark() const { return markText_; }
    // The code at its place when it prints (a preview's code holds
    // TicketPrinting::PreviewCodeText, never a signed ticket); none when off.
    void setCodePlace(const TicketSettings::CodePlace &place);
    // The code as it is painted; none when the code does not print.
    std::optional<TicketPaper::Code> placedCode() const;
    // The texts as they are painted, the mark last when there is one.
    QList<TicketPrint::Placed> placedTexts() const;

    const TicketPage::Paper &paper() const { return paper_; }
    const TicketPage::FormPicture &form() const { return form_; }
    TicketSettings::PrintOffsets offsets() const { return offsets_; }
    QStringList texts() const { return texts_; }

private:
    void showPage();

    TicketPage::Paper paper_;
    TicketPage::FormPicture form_;
    QStringList texts_;
    TicketSettings::PrintOffsets offsets_;
    QString markText_;
    TicketSettings::MarkPlace markPlace_;
    TicketSettings::CodePlace codePlace_;
};
