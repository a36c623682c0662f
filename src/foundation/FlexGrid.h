#pragma once

#include <QColor>
#include <QWidget>

class QTableView;
class FlexGridModel;

// The list grid of the program: one fixed header row (row 0) above the data
// rows 1..n, text cells addressed by row and column, column widths in twips,
// per-cell colours and alignment, suspended redrawing and a cell-click signal.
class FlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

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
    void changeEvent(QEvent *event) override;

private:
    // The cells, header and selection take the colours of the current skin.
    void followSkin();

    FlexGridModel *model_;
    QTableView *view_;
};

// The common look of the list grids: a green header, centred black header
// texts, alternating pale green data rows, scrolling while the box is dragged.
// A skin with a dark ground draws these in its own shades (GridColors); the
// cells keep the colours written here.
void StyleGrid(FlexGrid *grid);
