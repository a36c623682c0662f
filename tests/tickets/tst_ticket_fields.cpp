/*
 * Holds the table TicketFields::All against the code that depends on it: the Ticket struct, the
 * columns of the store, the controls of the window and the lists the form, the print and the store
 * derive from it. The tests pick rows with TicketFields::Where() and compare them as sets where
 * order means nothing, and as lists where it does. No window and no database is opened, so a
 * change to the table shows here which of its users no longer agree.
 */
#include "store/StoreSchema.h"
#include "store/TicketValues.h"
#include "tickets/Ticket.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketStore.h"

#include <QSet>
#include <QTest>

namespace {

// Names are compared without regard to case. A set also drops order and repeats, so it can show a
// missing or extra column but not one named twice.
QSet<QString> lowered(const QStringList &names) {
    QSet<QString> set;
    for (const QString &n : names)
        set.insert(n.toLower());
    return set;
}

// Splits at the comma with its blank, as Columns() joins the names; splitting at the comma alone
// would leave blanks in front of them.
QSet<QString> columnsOf(const QList<const TicketField *> &fields) {
    return lowered(TicketFields::Columns(fields).split(QStringLiteral(", "), Qt::SkipEmptyParts));
}

} // namespace

// The table of the ticket's fields against what it describes: a field left
// out of it, or a column left out of the store, fails here rather than in a
// clerk's save.
class tst_ticket_fields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyMemberIsOneRow();
    void keptFieldsAreTheStoresColumns();
    void offeredFieldsAreTheValuesKept();
    void windowControlsAreNamedOnce();
    void derivedListsFollowTheTable();
};

// Two checks work together: the size leaves no room for a member without a row, and the numbering
// shows that no two rows share one.
void tst_ticket_fields::everyMemberIsOneRow() {
    // A Ticket is its texts alone: as many as the table has rows, each held once.
    QCOMPARE(sizeof(Ticket), std::size(TicketFields::All) * sizeof(QString));
    Ticket marked;
    int n = 0;
    // Every row writes its own number through its member pointer. If two rows named the same
    // member, the later number would overwrite the earlier and the set below would hold fewer than
    // n.
    for (const TicketField &f : TicketFields::All)
        marked.*f.member = QString::number(++n);
    QSet<QString> seen;
    for (const TicketField &f : TicketFields::All)
        seen.insert(marked.*f.member);
    QCOMPARE(seen.size(), n);
    QCOMPARE(TicketFields::Of(&Ticket::volume).captionText(), QStringLiteral("立方米(M3)"));
    // The boxes reach the members of their rows.
    for (const TicketField &f : TicketFields::All) {
        // Addresses are compared, not texts: box() must hand out the member itself, so that
        // writing to a box changes the ticket.
        if (f.box != TicketField::NoBox)
            QCOMPARE(&marked.box(f.box), &(marked.*f.member));
    }
    QCOMPARE(Ticket::BoxCount, 25);
}

void tst_ticket_fields::keptFieldsAreTheStoresColumns() {
    using K = TicketField::Kept;
    const auto kept = [](K k) {
        return TicketFields::Where([k](const TicketField &f) { return f.kept == k; });
    };
    const QList<const TicketField *> head = TicketFields::Where(&TicketField::inHead);
    const QList<const TicketField *> body = TicketFields::Where(&TicketField::inBody);
    const QList<const TicketField *> all =
        TicketFields::Where([](const TicketField &f) { return f.kept != K::No; });
    // Some fields must be kept in both tables, so the two lists overlap and the history can't be
    // counted as their plain sum.
    QVERIFY(!kept(K::HeadAndBody).isEmpty());
    // Each table holds the fields kept in it and, beside them, only what
    // belongs to a save rather than to the ticket: when and by whom.
    QCOMPARE(lowered(StoreSchema::columnNames(QStringLiteral("TranMain"))),
             columnsOf(head) +
                 lowered({QStringLiteral("SBTime"), QStringLiteral("Maker"), QStringLiteral("Editor")}));
    // Equality works both ways: a field without a column fails, and so does a column that no row
    // describes.
    QCOMPARE(lowered(StoreSchema::columnNames(QStringLiteral("TranSub"))),
             columnsOf(body) + lowered({QStringLiteral("SBTime")}));
    // The history takes every field kept in either table, once, and adds which version it is and
    // who saved it.
    QCOMPARE(lowered(StoreSchema::columnNames(QStringLiteral("TranHist"))),
             columnsOf(all) +
                 lowered({QStringLiteral("Version"), QStringLiteral("SBTime"), QStringLiteral("SavedBy"),
                          QStringLiteral("Maker"), QStringLiteral("Editor")}));
    // No ticket field may fall in a whole-number column of the history; a failure prints the
    // column's name.
    for (const TicketField *f : all)
        QVERIFY2(!StoreSchema::holdsWholeNumbers(QStringLiteral("TranHist"), f->columnName()), f->column);
}

void tst_ticket_fields::offeredFieldsAreTheValuesKept() {
    QStringList offered;
    for (const TicketField *f : TicketFields::Where(&TicketField::offered)) {
        QVERIFY2(f->inBody() && f->typed(), f->column);
        offered << f->columnName();
    }
    // Compared as lists, so the order of the table's rows has to match the order of TicketValues
    // too.
    QCOMPARE(offered, TicketValues::Columns());
}

void tst_ticket_fields::windowControlsAreNamedOnce() {
    using C = TicketField::Window::Caption;
    QSet<QString> names;
    int shown = 0;
    for (const TicketField &f : TicketFields::All) {
        if (f.window.caption == C::None)
            continue;
        ++shown;
        // The name is built from the kind of control and its number, so a label and a text box may
        // share a number, but two rows with the same kind and number collapse into one name and
        // fail the count below.
        names.insert((f.window.caption == C::Label ? QStringLiteral("lbl(%1)") : QStringLiteral("Text1(%1)"))
                         .arg(f.window.captionNumber));
        QVERIFY2(f.window.width > 0 && f.window.captionWidth > 0, f.caption);
    }
    QCOMPARE(names.size(), shown);
    QVERIFY(!names.contains(QStringLiteral("lbl(3)"))); // the title's
}

// What the window, the print and the store read from the table.
void tst_ticket_fields::derivedListsFollowTheTable() {
    QCOMPARE(TicketForm::pourBoxes(), (QList<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 19, 20}));
    // Box 1 comes first and box 0 is not in the order. The -1 is no box, as those run from 0 to
    // 24, yet it has its own step between 1 and 2.
    QList<int> enter{1, -1};
    for (int box = 2; box < 25; ++box)
        enter << box;
    QCOMPARE(TicketForm::enterOrder(), enter);
    QCOMPARE(TicketPrint::PlaceCount, 25);
    QCOMPARE(TicketPrint::PlaceCaption(0), QStringLiteral("公司名称"));
    QCOMPARE(TicketPrint::PlaceCaption(1), QStringLiteral("生产日期"));
    QCOMPARE(TicketPrint::PlaceCaption(24), QStringLiteral("客户收货签名/盖章"));
    // The order is part of the check: moving a row in the table changes this text even when no
    // column is added or lost.
    QCOMPARE(
        TicketStore::BodyColumns().join(QLatin1Char(' ')),
        QStringLiteral("hnid slkl snzl tld tjj lfm sgdw gdmc sgbw jbl ch jzfs rq pbdh ljtl fcsj xhsj czy jdy "
                       "ddsj xwsj jsy qm"));
    QCOMPARE(TicketStore::numberColumn(), QStringLiteral("SBNO"));
    QCOMPARE(TicketStore::dateColumn(), QStringLiteral("SBDate"));
    QList<int> offered;
    for (int box = 0; box < Ticket::BoxCount; ++box) {
        if (TicketStore::OffersValues(box))
            offered << box;
    }
    QCOMPARE(offered, (QList<int>{2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 19, 20, 23}));
    // One placeholder for each value, with commas between them and none at the end, as an SQL
    // value list needs.
    QCOMPARE(TicketFields::Marks(3), QStringLiteral("?, ?, ?"));
}

// Runs without a GUI application, so what is asked of TicketForm here must not create a widget.
QTEST_GUILESS_MAIN(tst_ticket_fields)
#include "tst_ticket_fields.moc"
