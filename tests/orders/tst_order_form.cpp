#include "OrderFixture.h"
#include "TestHome.h"
#include "foundation/Clock.h"
#include "orders/OrderForm.h"

#include <QtTest>

using namespace OrderFixture;
using State = Order::State;
using Action = OrderStore::Action;

namespace {

// The 任务单 window without its widgets, in a fresh home with an open store
// and a fixed clock. Its messages are recorded; questions take the queued
// answers (as a box closed without a choice when none is queued).
struct OrderFormSession {
    TestHome home;
    std::unique_ptr<OrderForm> form;
    QList<MsgBox::Shown> messages;
    QList<MsgBox::Answer> answers;
    int reports = 0;

    explicit OrderFormSession(const QString &user = QStringLiteral("admin")) {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        testUser().userId = user;
        form = std::make_unique<OrderForm>(testStore(), testUser());
        form->setPresenter([this](const MsgBox::Shown &m) {
            messages << m;
            if (m.buttons != MsgBox::Buttons::Ok)
                return answers.isEmpty() ? MsgBox::unanswered(m.buttons) : answers.takeFirst();
            return MsgBox::Answer::Ok;
        });
        QObject::connect(form.get(), &OrderForm::reportRequested, [this] { ++reports; });
    }
    ~OrderFormSession() { Clock::setFixed({}); }

    QStringList texts() {
        QStringList t;
        for (const MsgBox::Shown &m : messages)
            t << m.text;
        messages.clear();
        return t;
    }
    // 新增 and every box typed as the order says.
    void typeNew(const Order &o) {
        form->ToolbarClick(QStringLiteral("add"));
        for (int f = Order::Contract; f < Order::FieldCount; ++f)
            if (f != Order::PlannedDate)
                form->setText(f, o[f]);
        form->setPlannedDate(o.plannedDate());
    }
    QStringList enabledKeys() const {
        QStringList keys;
        for (const QString &k : OrderForm::ToolbarKeys())
            if (form->isEnabled(k))
                keys << k;
        return keys;
    }
    int stored() const { return testConn().open(QStringLiteral("select * from PourOrder")).recordCount(); }
};

void grant(const QString &user, const QString &flags) {
    QVariantList row{user,
                     QStringLiteral("out03"),
                     QStringLiteral("任务单"),
                     QStringLiteral("MOut"),
                     QStringLiteral("11"),
                     QStringLiteral("送货管理")};
    for (const QString &f : flags.split(QLatin1Char(' ')))
        row << f;
    testConn().execute(
        QStringLiteral(
            "insert into UserAcc (UserId, FunCode, FunName, MModule, MType, MTypeName, FunSrch, FunAdd, "
            "FunEdit, FunDel, FunPrint, FunShow) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        row);
}

} // namespace

class tst_order_form : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysFollowTheModeAndTheState();
    void refusedFields_data();
    void refusedFields();
    void storedForms();
    void rightsOfTheFunction();
    void closeQuestionKeepsTypedWork();
    void changedMeanwhileOnAnotherPc();
};

void tst_order_form::keysFollowTheModeAndTheState() {
    OrderFormSession s;
    s.form->Load();
    QCOMPARE(s.enabledKeys(), (QStringList{"srch", "add", "out"}));
    s.typeNew(typed(QStringLiteral("滨江一号")));
    QCOMPARE(s.enabledKeys(), (QStringList{"save", "giveup", "out"}));
    QVERIFY(s.form->isReadOnly(Order::Number));
    QVERIFY(!s.form->isReadOnly(Order::Contractor));
    s.form->ToolbarClick(QStringLiteral("save"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("任务单 00000001 保存成功！")});
    // The saved order stays shown, 待发.
    QCOMPARE(s.form->mode(), RecordMode::Browsing);
    QVERIFY(s.form->isReadOnly(Order::Contractor));
    const QStringList common{"srch", "add", "copy", "print"};
    const struct {
        Action action;
        QStringList keys; // enabled after it, besides common and giveup, out
    } steps[] = {
        {Action::Pause, {"edit", "resume", "finish", "cancel"}},
        {Action::Resume, {"edit", "pause", "finish", "cancel"}},
        {Action::Finish, {"edit", "resume"}},
    };
    QCOMPARE(s.enabledKeys(), (common + QStringList{"edit", "pause", "finish", "cancel", "giveup", "out"}));
    s.answers = {MsgBox::Answer::Yes};
    for (const auto &step : steps) {
        s.form->ToolbarClick(step.action == Action::Pause    ? QStringLiteral("pause")
                             : step.action == Action::Resume ? QStringLiteral("resume")
                                                             : QStringLiteral("finish"));
        QCOMPARE(s.enabledKeys(), (common + step.keys + QStringList{"giveup", "out"}));
    }
    QCOMPARE(s.texts(), QStringList{QStringLiteral("确定任务单 00000001 已经完成吗？")});
    QCOMPARE(s.form->order().stateText, QStringLiteral("完成"));
    // Cancelled: it can be copied and printed, never changed again.
    s.form->ToolbarClick(QStringLiteral("resume"));
    s.answers = {MsgBox::Answer::Yes};
    s.form->ToolbarClick(QStringLiteral("cancel"));
    QCOMPARE(s.form->order().stateText, QStringLiteral("取消"));
    QCOMPARE(s.enabledKeys(), (common + QStringList{"giveup", "out"}));
    s.form->ToolbarClick(QStringLiteral("edit")); // off: nothing happens
    QCOMPARE(s.form->mode(), RecordMode::Browsing);
    // 放弃 from browsing: nothing shown.
    s.form->ToolbarClick(QStringLiteral("giveup"));
    QCOMPARE(s.enabledKeys(), (QStringList{"srch", "add", "out"}));
    QCOMPARE(s.form->text(Order::Site), QString());
}

void tst_order_form::refusedFields_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("no customer") << int(Order::Contractor) << QStringLiteral("　")
                                 << QStringLiteral("请填写施工单位。");
    QTest::newRow("no site") << int(Order::Site) << QString() << QStringLiteral("请填写工地名称。");
    QTest::newRow("no volume") << int(Order::PlannedVolume) << QStringLiteral(" ")
                               << QStringLiteral("请填写计划方量。");
    const QString notANumber = QStringLiteral("计划方量“%1”不是数字，请输入方数，如 120 或 85.5。");
    for (const char *volume : {"半车", "8/9", "-5", "1e3", "12吨"})
        QTest::newRow(volume) << int(Order::PlannedVolume) << QString::fromUtf8(volume)
                              << notANumber.arg(QString::fromUtf8(volume));
    QTest::newRow("zero") << int(Order::PlannedVolume) << QStringLiteral("0.0004方")
                          << QStringLiteral("计划方量必须大于 0。");
    const QString notATime = QStringLiteral("计划时间“%1”不是时间，请按 时:分 输入，如 08:30。");
    for (const char *time : {"25:00", "8点", "12:5", "99"})
        QTest::newRow(time) << int(Order::PlannedTime) << QString::fromUtf8(time)
                            << notATime.arg(QString::fromUtf8(time));
}

// A save refused names what is wrong; the order stays as typed, nothing is stored.
void tst_order_form::refusedFields() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, said);
    OrderFormSession s;
    s.form->Load();
    s.typeNew(typed(QStringLiteral("滨江一号")));
    s.form->setText(field, text);
    s.form->ToolbarClick(QStringLiteral("save"));
    QCOMPARE(s.texts(), QStringList{said});
    QCOMPARE(s.form->mode(), RecordMode::Adding);
    QCOMPARE(s.form->text(field), text.isNull() ? QString(QLatin1String("")) : text);
    QCOMPARE(s.stored(), 0);
    // Mended, it is saved.
    s.form->setText(field, typed(QStringLiteral("滨江一号"))[field]);
    s.form->ToolbarClick(QStringLiteral("save"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("任务单 00000001 保存成功！")});
    QCOMPARE(s.stored(), 1);
}

// The planned volume, date and time are stored in one form, as the board and the tickets read them.
void tst_order_form::storedForms() {
    OrderFormSession s;
    s.form->Load();
    Order o = typed(QStringLiteral("滨江一号"), QStringLiteral("１２０ 方"), QStringLiteral("20261216"),
                    QStringLiteral("830"));
    s.typeNew(o);
    // A box keeps what a ticket box keeps: 80 characters, one outside the basic plane counted once.
    const QString long81 =
        QString(79, QChar(0x4E00)) + QString::fromUcs4(U"\U00020000") + QStringLiteral("x");
    QVERIFY(!s.form->setText(Order::Contract, long81));
    QCOMPARE(s.form->text(Order::Contract), long81.chopped(1));
    s.form->ToolbarClick(QStringLiteral("save"));
    const Order stored = *s.form->store().read(QStringLiteral("00000001"));
    QCOMPARE(stored[Order::PlannedVolume], QStringLiteral("120"));
    QCOMPARE(stored[Order::PlannedTime], QStringLiteral("08:30"));
    QCOMPARE(stored[Order::PlannedDate], QStringLiteral("20261216"));
    QCOMPARE(stored[Order::Contract], long81.chopped(1));
    QCOMPARE(s.form->order(), stored);
    QCOMPARE(s.form->StateLine(), QStringLiteral("待发　admin　2026-12-15 09:30"));
    QCOMPARE(s.form->ProgressLine(), QStringLiteral("计划 120 方　已送 0 方　剩余 120 方　0 车"));
    // Listed, as the grid shows it.
    QCOMPARE(s.form->Rows(),
             (QList<QStringList>{{"00000001", "2026-12-16", "08:30", "待发", "城建三公司", "滨江一号",
                                  "3号楼二层楼板", "C30", "120", "0", "120", "0", ""}}));
    QCOMPARE(s.form->shownRow(), 1);
    // 复制: the same pour fields, a new number, volume and time to type, today.
    s.form->ToolbarClick(QStringLiteral("copy"));
    QCOMPARE(s.form->mode(), RecordMode::Adding);
    QCOMPARE(s.form->text(Order::Number), QString());
    QCOMPARE(s.form->text(Order::Site), QStringLiteral("滨江一号"));
    QCOMPARE(s.form->text(Order::Grade), QStringLiteral("C30"));
    QCOMPARE(s.form->text(Order::PlannedVolume), QString());
    QCOMPARE(s.form->text(Order::PlannedTime), QString());
    QCOMPARE(s.form->plannedDate(), QDate(2026, 12, 15));
    QCOMPARE(s.form->firstEmptyField(), int(Order::PlannedVolume));
    QCOMPARE(s.form->StateLine(), QString());
    QCOMPARE(s.form->shownRow(), 0);
}

void tst_order_form::rightsOfTheFunction() {
    {
        // Without the function: the window opens empty and says why.
        OrderFormSession s(QStringLiteral("u1"));
        s.form->Load();
        QCOMPARE(s.texts(), QStringList{QStringLiteral("您无权限操作！")});
        QVERIFY(s.form->listed().isEmpty());
        QCOMPARE(s.form->ListDescription(), QString());
        s.form->ToolbarClick(QStringLiteral("add"));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("无权限操作。")});
        QCOMPARE(s.form->mode(), RecordMode::Initial);
    }
    // To look and correct, but neither to add, cancel nor print.
    OrderFormSession s(QStringLiteral("u1"));
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("待发"));
    grant(QStringLiteral("u1"), QStringLiteral("1 0 1 0 0 1"));
    s.form->Load();
    QCOMPARE(s.form->Rows().size(), 1);
    s.form->RowClick(1);
    for (const char *key : {"copy", "cancel", "print"}) {
        s.form->ToolbarClick(QLatin1String(key));
        QCOMPARE(s.texts(), QStringList{QStringLiteral("无权限操作。")});
    }
    QCOMPARE(s.reports, 0);
    QCOMPARE(s.form->order().stateText, QStringLiteral("待发"));
    s.form->ToolbarClick(QStringLiteral("pause"));
    QCOMPARE(s.form->order().stateText, QStringLiteral("暂停"));
    QCOMPARE(s.form->order().stateBy, QStringLiteral("u1"));
    QVERIFY(s.texts().isEmpty());
}

void tst_order_form::closeQuestionKeepsTypedWork() {
    OrderFormSession s;
    s.form->Load();
    s.typeNew(typed(QStringLiteral("滨江一号"), QStringLiteral("半车")));
    // 取消 keeps everything; 是 with a refused field keeps the window and the typing.
    s.answers = {MsgBox::Answer::Cancel, MsgBox::Answer::Yes};
    QVERIFY(!s.form->QueryClose());
    QVERIFY(!s.form->QueryClose());
    QCOMPARE(s.texts(),
             (QStringList{QStringLiteral("是否保存修改？"), QStringLiteral("是否保存修改？"),
                          QStringLiteral("计划方量“半车”不是数字，请输入方数，如 120 或 85.5。")}));
    QCOMPARE(s.form->text(Order::Site), QStringLiteral("滨江一号"));
    // Mended, 是 saves it and the window may close.
    s.form->setText(Order::PlannedVolume, QStringLiteral("30"));
    s.answers = {MsgBox::Answer::Yes};
    QVERIFY(s.form->QueryClose());
    QCOMPARE(s.stored(), 1);
    s.texts();
    // A correction dropped with 否 leaves the stored order as it was, and shows it.
    s.form->ToolbarClick(QStringLiteral("edit"));
    s.form->setText(Order::Site, QStringLiteral("改过的工地"));
    storeOrder(QStringLiteral("00000002"), QStringLiteral("阳光花园"), QStringLiteral("20"),
               QStringLiteral("20261215"), QStringLiteral("09:00"), QStringLiteral("待发"));
    s.form->ToolbarClick(QStringLiteral("giveup")); // back to browsing, as stored
    QCOMPARE(s.form->text(Order::Site), QStringLiteral("滨江一号"));
    s.form->ToolbarClick(QStringLiteral("edit"));
    s.form->setText(Order::Site, QStringLiteral("改过的工地"));
    s.form->ToolbarClick(QStringLiteral("srch")); // off while writing
    QCOMPARE(s.form->Rows().size(), 1);
    // A click on a row of the list while correcting asks too.
    s.answers = {MsgBox::Answer::No};
    s.form->RowClick(1);
    QCOMPARE(s.texts(), QStringList{QStringLiteral("是否保存修改？")});
    QCOMPARE(s.form->mode(), RecordMode::Browsing);
    QCOMPARE((*s.form->store().read(QStringLiteral("00000001")))[Order::Site], QStringLiteral("滨江一号"));
    QVERIFY(s.form->QueryClose());
    QVERIFY(s.messages.isEmpty());
}

// Another PC changed the order after this window showed it: the store decides, the window says so.
void tst_order_form::changedMeanwhileOnAnotherPc() {
    OrderFormSession s;
    storeOrder(QStringLiteral("00000001"), QStringLiteral("滨江一号"), QStringLiteral("30"),
               QStringLiteral("20261215"), QStringLiteral("08:00"), QStringLiteral("待发"));
    s.form->Load();
    s.form->RowClick(1);
    Connection other(QStringLiteral("another PC"));
    s.home.connect(other);
    QCOMPARE(
        OrderStore(other).change(QStringLiteral("00000001"), Action::Pause, QStringLiteral("op2")).outcome,
        OrderStore::ChangeOutcome::Changed);
    s.form->ToolbarClick(QStringLiteral("pause"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("任务单 00000001 现在是“暂停”，不能暂停。")});
    QCOMPARE(s.form->order().stateText, QStringLiteral("暂停"));
    QCOMPARE(s.form->order().stateBy, QStringLiteral("op2"));
    // A truck went out for it meanwhile: never cancelled.
    storeTruck(QStringLiteral("00000001"), QStringLiteral("00000001"), QStringLiteral("滨江一号"),
               QStringLiteral("12"), QStringLiteral("09:10"));
    s.answers = {MsgBox::Answer::Yes};
    s.form->ToolbarClick(QStringLiteral("cancel"));
    QCOMPARE(s.texts(),
             (QStringList{QStringLiteral("确定取消任务单 00000001 吗？取消后不能再按它送货。"),
                          QStringLiteral("任务单 00000001 已有 1 张送货单，不能取消；送完时请点“完成”。")}));
    QCOMPARE(s.form->order().stateText, QStringLiteral("暂停"));
    // Cancelled on the other PC while this one corrects it: the correction is refused, the typing stays.
    s.form->ToolbarClick(QStringLiteral("edit"));
    s.form->setText(Order::Remark, QStringLiteral("加一台泵"));
    other.execute(QStringLiteral("update PourOrder set State = ? where OrderNo = ?"),
                  {QStringLiteral("取消"), QStringLiteral("00000001")});
    s.form->ToolbarClick(QStringLiteral("save"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("任务单 00000001 已取消，不能修改。")});
    QCOMPARE(s.form->mode(), RecordMode::Editing);
    QCOMPARE(s.form->text(Order::Remark), QStringLiteral("加一台泵"));
}

QTEST_GUILESS_MAIN(tst_order_form)
#include "tst_order_form.moc"
