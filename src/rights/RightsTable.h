#pragma once

#include "rights/FunctionRight.h"

#include <QAbstractTableModel>
#include <QVector>

#include <optional>

// The rights window's table: one row per function of a module with one
// user's five rights on it. Columns 序号 (the row's number), 功能代码,
// 功能名称, the three of the module and group (the window hides them), then
// 查询, 新增, 更新, 删除 and 打印, each "1", "0" or a foreign flag's text. A
// screen reader reads a flag as "用户设置 查询：1".
class RightsTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Code, Name, Module, Group, GroupName, FirstRight };
    static constexpr int ColumnCount = FirstRight + RightCount;

    // The right shown in a column; none for the other columns.
    static std::optional<Right> rightAt(int column);
    static int columnOf(Right right) { return FirstRight + static_cast<int>(right); }

    explicit RightsTable(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    const QVector<FunctionRight> &rights() const { return rights_; }
    // Shows other rows (a reset of the model).
    void setRights(QVector<FunctionRight> rights);
    // Flips a flag; false, and nothing changed, for a foreign flag or a row
    // that is not there.
    bool flip(int row, Right right);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    QVector<FunctionRight> rights_;
};
