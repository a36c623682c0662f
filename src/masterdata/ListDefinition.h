#pragma once

#include <QList>
#include <QString>

// What tells the user list from the department list: one table of captions,
// codes, columns, grid columns, messages and the report, read by the one
// list-window logic (ListForm) that serves both.

// One entry field of the record and its grid column: field i is grid column i + 1.
struct ListField {
    QString control; // "txt(0)", "cmb(0)", ...
    QString column;  // the table's column
    QString header;  // the grid column's header text
    int widthInA;    // the grid column's width in widths of the letter "A"
    // A department code: the grid shows the code, a blank and the department's
    // name; the entry is a list of departments and only the code is stored.
    bool departmentCode = false;
};

// A message made of a text, the record's id and a text.
struct IdMessage {
    QString before;
    QString after;
    QString with(const QString &id) const { return before + id + after; }
};

struct ListMessages {
    QString emptyId;          // save with an empty id
    IdMessage exists;         // add: the id is taken
    IdMessage added;          // add saved
    IdMessage updated;        // edit saved
    IdMessage deleteQuestion; // asked before deleting
    IdMessage deleted;        // delete done
    IdMessage gone;           // the record being edited is no longer stored
    IdMessage changed;        // the record shown was changed by another program since
};

// A column the search dialog offers.
struct SearchChoice {
    QString caption;
    QString column;
};

struct ListDefinition {
    QString caption;    // the window caption, title of its messages
    QString objectName; // of the window
    QString funCode;    // for CheckRight
    QString table;
    QString idColumn;
    QList<ListField> fields; // fields[0] is txt(0), the id
    ListMessages messages;
    QString reportId; // of REPORTINFO; the report store's copy goes to the table of the same name
    QString searchCaption;
    QString searchObjectName;
    QList<SearchChoice> searchChoices;

    // The grid's columns: "序号" and then one per field.
    int gridColumns() const { return static_cast<int>(fields.size()) + 1; }
    QString header(int column) const;
    int widthInA(int column) const;
    // The index of the department-code field; -1 when there is none.
    int departmentField() const;
    // True for the department list: its saves and deletes change the department lists.
    bool keepsDepartments() const;
    // True for the user list: a delete must leave someone who can manage users and rights.
    bool keepsAdministrators() const;

    static const ListDefinition &users();
    static const ListDefinition &departments();
};
