#pragma once

#include <QString>

#include <array>
#include <optional>

// The five rights a user may hold on a function, in the order the rights
// window shows them; stored in UserAcc as FunSrch, FunAdd, FunEdit, FunDel
// and FunPrint.
enum class Right { Search, Add, Edit, Delete, Print };
constexpr int RightCount = 5;
constexpr std::array<Right, RightCount> AllRights{Right::Search, Right::Add, Right::Edit, Right::Delete,
                                                  Right::Print};

// One flag of a stored right. The flag rule reads the number 1 as granted and
// the number 0 as not (UserRights::IsFlagSet); a stored text that is neither
// ("2", "-1", "是", an empty cell) is not the program's to change: it grants
// nothing, is shown and written back as it was read, and a click leaves it.
class RightFlag {
public:
    RightFlag() = default;
    explicit RightFlag(bool granted) : granted_(granted) {}
    // A flag as UserAcc holds it (a null read as empty text).
    static RightFlag fromStored(const QString &text);

    bool granted() const { return granted_; }
    bool isForeign() const { return foreign_.has_value(); }
    // What is stored and shown: "1", "0", or the foreign text as it was read.
    QString text() const;
    // Grants what was not granted and the other way round; false, and
    // nothing changed, for a foreign flag.
    bool flip();

    bool operator==(const RightFlag &) const = default;

private:
    bool granted_ = false;
    std::optional<QString> foreign_;
};

// A function of a module and one user's rights on it: a row of the rights
// window, as the catalogue (AccInfo) lists the function or as UserAcc holds
// the user's right, whose names and group are kept as stored.
struct FunctionRight {
    QString code;      // FunCode
    QString name;      // FunName
    QString module;    // MModule
    QString group;     // MType
    QString groupName; // MTypeName
    std::array<RightFlag, RightCount> flags{};

    const RightFlag &flag(Right right) const { return flags[static_cast<size_t>(right)]; }
    RightFlag &flag(Right right) { return flags[static_cast<size_t>(right)]; }
    // Whether the function panel lists the function for the user (FunShow):
    // when any of the five is granted.
    bool shown() const;

    bool operator==(const FunctionRight &) const = default;
};
