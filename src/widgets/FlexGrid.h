#pragma once

#include "foundation/GridColors.h"

#include <QColor>
#include <QEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

class QAbstractItemModel;
class QTableView;
class FlexGridLook;
class FlexGridModel;

// The list grid of the program: one fixed header row (row 0) above the data
// rows 1..n, text cells addressed by row and column, column widths in twips,
// per-cell colours and alignment, suspended redrawing and a cell-click signal.
// It holds the texts of its cells itself, or shows a table model of the
// program's (showModel).
class FlexGrid : public QWidget {
    Q_OBJECT
public:
    // The grids take their colours from the style, as every widget takes its
    // look: a style that paints a skin answers styleHint(ColorsHint) with the
    // skin's grid colours (a ColorsHintReturn, and 1); without an answer the
    // grids derive theirs from the application's palette. A style whose
    // answer changes while it stays the application's style sends every
    // widget a ColorsChangedEvent().
    static constexpr QStyle::StyleHint ColorsHint = QStyle::StyleHint(QStyle::SH_CustomBase + 0x47);
    struct ColorsHintReturn : QStyleHintReturn {
        static constexpr int Type = QStyleHintReturn::SH_Default + 0x47;
        ColorsHintReturn() : QStyleHintReturn(QStyleOption::Version, Type) {}
        GridColors colors;
    };
    static QEvent::Type colorsChangedEvent();

    explicit FlexGrid(QWidget *parent = nullptr);

    // The grid shows the model's rows, its header as row 0, in the house
    // look that StyleGrid gives (header, stripes, the skin's shades): the
    // model gives the texts, the alignment and what a screen reader reads.
    // The cells are then read here and written in the model (the writers of
    // cells, rows and columns below change nothing). The model outlives the grid.
    void showModel(QAbstractItemModel *model);
    bool showsModel() const { return look_ != nullptr; }

    int rows() const; // the header row included
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    static constexpr int fixedRows() { return 1; }

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Adds a row at the end; the cells are separated by tab characters.
    void addItem(const QString &cells);

    // What a screen reader reads for a cell; empty: the cell's text.
    QString cellAccessibleText(int row, int col) const;
    void setCellAccessibleText(int row, int col, const QString &text);

    int colWidth(int col) const; // in twips
    void setColWidth(int col, int twips);

    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor &color);
    Qt::Alignment cellAlignment(int row, int col) const;
    void setCellAlignment(int row, int col, Qt::Alignment alignment);

    QColor fixedBackColor() const;
    void setFixedBackColor(const QColor &color);

    bool redraw() const;
    void setRedraw(bool on);
    bool scrollTrack() const;
    void setScrollTrack(bool on);

    // The current cell; 0 for the row when no data row is current.
    int row() const;
    int col() const;

    QTableView *view() const { return view_; }

Q_SIGNALS:
    void cellClicked(int row, int col);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The cells, header and selection take the colours of the current skin.
    void followSkin();

    FlexGridModel *model_;
    FlexGridLook *look_ = nullptr;
    QTableView *view_;
};

// The common look of the list grids: a green header, centred black header
// texts, alternating pale green data rows, scrolling while the box is dragged.
// A skin with a dark ground draws these in its own shades (GridColors); the
// cells keep the colours written here.
void StyleGrid(FlexGrid *grid);
