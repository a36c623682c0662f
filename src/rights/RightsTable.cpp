/*
 * Presents a list of function rights to Qt views as a table that can be read but not edited
 * through the model. Text, header and accessible-text requests are answered from the one vector
 * that setRights replaces, and flip changes one flag in place and announces just that cell.
 * Columns from FirstRight on stand for rights, and rightAt and columnOf translate between the two
 * numberings.
 */
#include "rights/RightsTable.h"

namespace {
// The entries follow the order of enum Column and then of the rights, because a column number
// indexes them directly.
const char *const headers[RightsTable::ColumnCount] = {"序号",     "功能代码", "功能名称", "功能模块",
                                                       "功能模组", "模组名称", "查询",     "新增",
                                                       "更新",     "删除",     "打印"};
} // namespace

std::optional<Right> RightsTable::rightAt(int column) {
    if (column < FirstRight || column >= ColumnCount)
        return std::nullopt;
    // FirstRight is 6, so column 7 gives AllRights[1]. AllRights has to keep the order of the
    // enum's values for columnOf to be the inverse.
    return AllRights[static_cast<size_t>(column - FirstRight)];
}

void RightsTable::setRights(QVector<FunctionRight> rights) {
    beginResetModel();
    rights_ = std::move(rights);
    endResetModel();
}

bool RightsTable::flip(int row, Right right) {
    // The row is tested before it is used, and a flag that refuses to flip ends here without a
    // signal.
    if (row < 0 || row >= rights_.size() || !rights_[row].flag(right).flip())
        return false;
    const QModelIndex cell = index(row, columnOf(right));
    Q_EMIT dataChanged(cell, cell);
    return true;
}

int RightsTable::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rights_.size());
}

int RightsTable::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString RightsTable::text(int row, int column) const {
    const FunctionRight &r = rights_.at(row);
    switch (column) {
    case Number:
        return QString::number(row + 1);
    case Code:
        return r.code;
    case Name:
        return r.name;
    case Module:
        return r.module;
    case Group:
        return r.group;
    case GroupName:
        return r.groupName;
    default:
        // Columns 0 to 5 have cases above and data() rejects those from ColumnCount on, so rightAt
        // has a value here.
        return r.flag(*rightAt(column)).text();
    }
}

QVariant RightsTable::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rights_.size() || index.column() >= ColumnCount)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), column);
    case Qt::AccessibleTextRole: {
        if (!rightAt(column))
            return text(index.row(), column);
        // The function, the column and the flag.
        const QString function = rights_.at(index.row()).name;
        const QString caption = QString::fromUtf8(headers[column]);
        return (function.isEmpty() ? caption : function + QLatin1Char(' ') + caption) + QStringLiteral("：") +
               text(index.row(), column);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column == Number || rightAt(column) ? Qt::Alignment(Qt::AlignCenter)
                                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RightsTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(headers[section]);
    return {};
}
