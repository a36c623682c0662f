/*
 * Checks the logic of the style window without any widgets. StyleForm gets a target that answers
 * from prepared lists and writes each changing call down as a line of text; a test then drives the
 * form's methods and compares those lines, including their order. Because take() empties the
 * record, each comparison covers just the calls made since the previous one. The form must be
 * loaded before choices are made, and the target's folders and bars theme must be set before that,
 * since loading reads them.
 */
#include "appearance/StyleForm.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The skin engine and the bars, as a record of the calls the window makes.
class RecordingTarget : public AppearanceTarget {
public:
    // A folder that is not in the map answers with an empty list, which is how a missing folder is
    // played.
    QMap<QString, QList<SkinDescription>> folders; // by folder
    QStringList calls;
    // The three option bits all set: 1 for the metrics, 2 for the frames and 4 for the colours, as
    // the sums in applyBoxesChangeOneBit() show.
    int options = 7;
    // With code 7 load() finds no option to select and applies no theme, so by default the bars
    // add nothing to the record.
    int barsTheme = 7;
    // Set a kind here after loading the form to have the next skin refused.
    SkinProblem refusal; // what loadSkin answers

    QList<SkinDescription> enumerateSkins(const QString &folder, bool searchSubFolders) override {
        // The flag is written as 0 or 1, so "list /home/Styles 0" is a search without sub-folders.
        calls << QStringLiteral("list %1 %2").arg(folder).arg(searchSubFolders);
        return folders.value(folder);
    }
    SkinProblem loadSkin(const QString &path, const QString &iniFileName) override {
        // Path and file name are recorded even when the load is refused. Both empty gives "load
        // |", the call that takes the skin off.
        calls << QStringLiteral("load %1|%2").arg(path, iniFileName);
        return refusal;
    }
    // Reading leaves no line in the record. The tests thus fix what the form changes, not how
    // often it asks.
    int applyOptions() const override { return options; }
    void setApplyOptions(int o) override {
        // The value is kept as well as recorded, so the next applyOptions() returns it and several
        // box changes in a row build on each other.
        options = o;
        calls << QStringLiteral("options %1").arg(o);
    }
    void setCommandBarsColorTheme(int code) override { calls << QStringLiteral("bars colour %1").arg(code); }
    void setTaskPanelColorTheme(int code) override { calls << QStringLiteral("panel colour %1").arg(code); }
    int commandBarsTheme() const override { return barsTheme; }
    void setCommandBarsTheme(int code) override {
        // Kept so that commandBarsTheme() agrees with the last theme set; the two colour setters
        // and the pane setter only record.
        barsTheme = code;
        calls << QStringLiteral("bars theme %1").arg(code);
    }
    void setDockingPaneTheme(int code) override { calls << QStringLiteral("pane theme %1").arg(code); }

    // Hands over the record and leaves an empty one in a single step.
    QStringList take() { return std::exchange(calls, {}); }
};

// Nothing is read from this folder on disk; it is just the key under which the target finds its
// skins.
const QString local = QStringLiteral("/home/Styles");

// The file name follows from the name: "Two" becomes /home/Styles/Two.cjstyles, the path the load
// lines are compared with.
SkinDescription skin(const QString &name, const QList<SkinVariant> &variants) {
    return {name, local + QLatin1Char('/') + name + QStringLiteral(".cjstyles"), variants};
}

// A window loaded over the target, its first calls forgotten.
struct Window {
    // The target has to stand before the form. Members are built in this order and destroyed in
    // reverse, so the pointer the form is given stays valid for the form's whole life.
    RecordingTarget target;
    StyleForm form{&target, local};
    explicit Window(const QList<SkinDescription> &skins = {}, int barsTheme = 7) {
        // Skins and theme are put in place before load() reads them. The calls of loading are then
        // dropped, so that a test starts with an empty record.
        target.folders.insert(local, skins);
        target.barsTheme = barsTheme;
        form.load();
        target.take();
    }
};

} // namespace

class tst_style_form : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsAndPairs();
    void namesOnceInTheOrderMet();
    void everyMatchingVariantIsLoaded();
    void skinWithoutVariants();
    void listingFolders();
    void refusedSkin();
    void applyBoxesChangeOneBit();
    void themesPassTheirCodes_data();
    void themesPassTheirCodes();
    void loadShowsTheCurrentTheme_data();
    void loadShowsTheCurrentTheme();
};

void tst_style_form::listsAndPairs() {
    // Two variants but four possible pairs: Blue with Normal and Silver with Large exist, the two
    // crossed pairs do not. That gap is what the later choices test.
    Window w({skin(QStringLiteral("Two"),
                   {{QStringLiteral("Blue"), QStringLiteral("Normal"), QStringLiteral("a.ini")},
                    {QStringLiteral("Silver"), QStringLiteral("Large"), QStringLiteral("b.ini")}})});
    const QString path = local + QStringLiteral("/Two.cjstyles");
    QCOMPARE(w.form.skinNames(), QStringList{QStringLiteral("Two")});
    QCOMPARE(w.form.skinIndex(), -1);

    // Choosing a skin fills both lists, selects the first entry of each and loads that pair, all
    // with a single load call.
    w.form.chooseSkin(0);
    QCOMPARE(w.form.colorSchemes(), (QStringList{QStringLiteral("Blue"), QStringLiteral("Silver")}));
    QCOMPARE(w.form.fontSizes(), (QStringList{QStringLiteral("Normal"), QStringLiteral("Large")}));
    QCOMPARE(w.form.colorSchemeIndex(), 0);
    QCOMPARE(w.form.fontSizeIndex(), 0);
    QCOMPARE(w.target.take(), QStringList{QStringLiteral("load %1|a.ini").arg(path)});

    w.form.chooseFontSize(1); // Blue with Large does not exist: the skin goes
    QCOMPARE(w.target.take(), QStringList{QStringLiteral("load |")});
    w.form.chooseColorScheme(1); // Silver with Large does
    QCOMPARE(w.target.take(), QStringList{QStringLiteral("load %1|b.ini").arg(path)});
    w.form.chooseFontSize(0); // Silver with Normal does not
    QCOMPARE(w.target.take(), QStringList{QStringLiteral("load |")});
    w.form.chooseFontSize(5); // no such entry
    w.form.chooseSkin(3);
    // An index past the end of a list is ignored: it neither loads a skin nor takes the current
    // one off.
    QCOMPARE(w.target.take(), QStringList());
}

void tst_style_form::namesOnceInTheOrderMet() {
    // Four variants that share names, so the lists must come out shorter than the variants: three
    // schemes and two sizes, each in the order of first appearance.
    Window w({skin(QStringLiteral("Many"),
                   {{QStringLiteral("Olive"), QStringLiteral("大号"), QStringLiteral("1.ini")},
                    {QStringLiteral("Blue"), QStringLiteral("标准"), QStringLiteral("2.ini")},
                    {QStringLiteral("Olive"), QStringLiteral("标准"), QStringLiteral("3.ini")},
                    {QStringLiteral("olive"), QStringLiteral("大号"), QStringLiteral("4.ini")}})});
    w.form.chooseSkin(0);
    QCOMPARE(w.form.colorSchemes(),
             (QStringList{QStringLiteral("Olive"), QStringLiteral("Blue"), QStringLiteral("olive")}));
    QCOMPARE(w.form.fontSizes(), (QStringList{QStringLiteral("大号"), QStringLiteral("标准")}));
    QVERIFY(w.target.take().constLast().endsWith(QStringLiteral("|1.ini")));
    // The names are compared exactly: "olive" is a scheme of its own.
    w.form.chooseColorScheme(2);
    // The size still stands at its first entry, 大号. With "olive" that fits the fourth variant; a
    // comparison that ignored case would have matched 1.ini as well.
    QVERIFY(w.target.take().constLast().endsWith(QStringLiteral("|4.ini")));
    // AddIniFile adds only what is missing.
    w.form.addVariant({QStringLiteral("Blue"), QStringLiteral("特大"), QStringLiteral("x.ini")});
    // Blue is already listed, so the schemes stay at three, while the new size is appended at the
    // end.
    QCOMPARE(w.form.colorSchemes().size(), 3);
    QCOMPARE(w.form.fontSizes().constLast(), QStringLiteral("特大"));
}

void tst_style_form::everyMatchingVariantIsLoaded() {
    // Both variants carry the same pair of names and differ in the file alone.
    Window w({skin(QStringLiteral("Twice"),
                   {{QStringLiteral("Blue"), QStringLiteral("Normal"), QStringLiteral("a.ini")},
                    {QStringLiteral("Blue"), QStringLiteral("Normal"), QStringLiteral("b.ini")}})});
    w.form.chooseSkin(0);
    const QStringList calls = w.target.take();
    // The search does not stop at the first match: one choice makes two loads, in the order of the
    // variants.
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls[0].endsWith(QStringLiteral("|a.ini")));
    QVERIFY(calls[1].endsWith(QStringLiteral("|b.ini"))); // the last one stays
}

void tst_style_form::skinWithoutVariants() {
    Window w({skin(QStringLiteral("Empty"), {})});
    w.form.chooseSkin(0);
    QVERIFY(w.form.colorSchemes().isEmpty());
    QVERIFY(w.form.fontSizes().isEmpty());
    // With nothing selected in the lists no call is made at all. This differs from a pair that
    // does not exist, which sends the empty load.
    w.form.applySkin();
    QCOMPARE(w.target.take(), QStringList());
}

void tst_style_form::listingFolders() {
    // Built by hand instead of through Window, because here the calls made by load() are
    // themselves under test.
    RecordingTarget target;
    // Two skins of the same name both stay in the list, unlike schemes and sizes, which are listed
    // once.
    target.folders.insert(local, {skin(QStringLiteral("A"),
                                       {{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("a.ini")}}),
                                  skin(QStringLiteral("A"), {}), skin(QStringLiteral("B"), {})});
    target.folders.insert(SkinFile::SystemLooks,
                          {SkinDescription{QStringLiteral("Fusion"),
                                           SkinFile::SystemLooks + QStringLiteral("Fusion"),
                                           {{QStringLiteral("系统默认"), QStringLiteral("系统默认"),
                                             QStringLiteral("Fusion")}}}});
    StyleForm form(&target, local);
    QSignalSpy changes(&form, &StyleForm::changed);
    form.load();
    QCOMPARE(target.take(), QStringList{QStringLiteral("list %1 0").arg(local)}); // nothing loaded
    QCOMPARE(form.skinNames(), (QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}));
    QVERIFY(!form.systemSkinsListed());
    QVERIFY(!changes.isEmpty());

    form.chooseSkin(0);
    // Drops the load that choosing the skin has just caused, so that the next comparison holds the
    // listing alone.
    target.take();
    form.listSystemSkins(); // the lists empty; the system looks are searched with sub-folders
    QCOMPARE(target.take(), QStringList{QStringLiteral("list system: 1")});
    QVERIFY(form.systemSkinsListed());
    QCOMPARE(form.skinNames(), QStringList{QStringLiteral("Fusion")});
    QCOMPARE(form.skinIndex(), -1);
    QVERIFY(form.colorSchemes().isEmpty() && form.fontSizes().isEmpty());
    form.chooseSkin(0);
    QCOMPARE(target.take(), QStringList{QStringLiteral("load system:Fusion|Fusion")});

    // The system looks are still on show at this point, so the emptied lists prove that old
    // entries do not survive a listing that finds nothing.
    target.folders.remove(local); // an empty or missing folder
    form.listLocalSkins();
    QVERIFY(form.skinNames().isEmpty() && form.colorSchemes().isEmpty() && form.fontSizes().isEmpty());
    form.applySkin();
    QCOMPARE(target.take(), QStringList{QStringLiteral("list %1 0").arg(local)});
}

void tst_style_form::refusedSkin() {
    Window w({skin(QStringLiteral("Broken"),
                   {{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("a.ini")}})});
    w.target.refusal.kind = SkinProblem::NotUtf8;
    QSignalSpy refused(&w.form, &StyleForm::skinRefused);
    w.form.chooseSkin(0);
    // One refusal gives one signal, which carries the path of the skin file and the problem as the
    // target returned it.
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0][0].toString(), local + QStringLiteral("/Broken.cjstyles"));
    QCOMPARE(refused[0][1].value<SkinProblem>().kind, SkinProblem::NotUtf8);
}

void tst_style_form::applyBoxesChangeOneBit() {
    RecordingTarget target;
    target.options = 0; // the boxes open checked whatever the engine's options are
    StyleForm form(&target, local);
    form.load();
    target.take();
    for (const auto bit : {StyleForm::ApplyMetrics, StyleForm::ApplyFrameSkin, StyleForm::ApplyColors})
        QVERIFY(form.applyChecked(bit));
    QVERIFY(form.fontSizeEnabled());

    // The options are changed behind the form's back. Clearing bit 1 of 5 must give 4; a form that
    // worked from its checked boxes would start at 7 and give 6.
    target.options = 5;
    form.setApplied(StyleForm::ApplyMetrics, false);
    QCOMPARE(target.take(), QStringList{QStringLiteral("options 4")});
    QVERIFY(!form.applyChecked(StyleForm::ApplyMetrics));
    QVERIFY(!form.fontSizeEnabled());
    // Each further step starts from the value stored by the one before: 4 with bit 2 set is 6, 6
    // without bit 4 is 2, and 2 with bit 1 set is 3.
    form.setApplied(StyleForm::ApplyFrameSkin, true);
    QCOMPARE(target.take(), QStringList{QStringLiteral("options 6")});
    form.setApplied(StyleForm::ApplyColors, false);
    QCOMPARE(target.take(), QStringList{QStringLiteral("options 2")});
    form.setApplied(StyleForm::ApplyMetrics, true);
    QCOMPARE(target.take(), QStringList{QStringLiteral("options 3")});
    QVERIFY(form.fontSizeEnabled());
}

void tst_style_form::themesPassTheirCodes_data() {
    // One row for each theme: its place in the list, its names and the three codes it sends. The
    // bars code and the pane code are separate columns because they can differ.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("pane");
    QTest::newRow("Office 2000") << 0 << "optOffice2000"
                                 << "Office 2000" << 6 << 0 << 0;
    QTest::newRow("Office XP") << 1 << "optOfficeXp"
                               << "Office XP" << 6 << 1 << 1;
    QTest::newRow("Office 2003") << 2 << "optOffice2003"
                                 << "Office 2003" << 6 << 2 << 2;
    // Blue, Olive and Metallic are the bars and pane themes of Office 2003 with a colour of their
    // own, 1 to 3; the other themes send colour 6.
    QTest::newRow("Blue") << 3 << "optBlue"
                          << "Blue" << 1 << 2 << 2;
    QTest::newRow("Olive") << 4 << "optOlive"
                           << "Olive" << 2 << 2 << 2;
    QTest::newRow("Metallic") << 5 << "optMetallic"
                              << "Metallic" << 3 << 2 << 2;
    QTest::newRow("Native WinXP") << 6 << "optNativeWinXp"
                                  << "Native WinXP" << 6 << 3 << 3;
    // The one row where the codes part: 4 for the bars, 6 for the pane.
    QTest::newRow("Whidbey") << 7 << "optWhidbey"
                             << "Whidbey" << 6 << 4 << 6;
}

void tst_style_form::themesPassTheirCodes() {
    QFETCH(int, index);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(int, colour);
    QFETCH(int, bars);
    QFETCH(int, pane);
    // A ninth theme would break this line, a reminder that it needs a row in the table too.
    QCOMPARE(StyleForm::themes().size(), 8);
    QCOMPARE(StyleForm::themes()[index].objectName, objectName);
    QCOMPARE(StyleForm::themes()[index].caption, caption);
    Window w;
    QCOMPARE(w.form.themeIndex(), 3); // Blue, as designed
    w.form.chooseTheme(index);
    QCOMPARE(w.form.themeIndex(), index);
    // The order is fixed: both colours go out before the themes. For the row "Blue" the theme
    // chosen is the one already selected, and the four calls are expected all the same.
    QCOMPARE(w.target.take(), (QStringList{QStringLiteral("bars colour %1").arg(colour),
                                           QStringLiteral("panel colour %1").arg(colour),
                                           QStringLiteral("bars theme %1").arg(bars),
                                           QStringLiteral("pane theme %1").arg(pane)}));
}

void tst_style_form::loadShowsTheCurrentTheme_data() {
    QTest::addColumn<int>("barsTheme");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("calls");
    // Builds the calls of an applied theme. The colour is 6 throughout, because the options that
    // load() can select here have no colour of their own.
    const auto applied = [](int bars, int pane) {
        return QStringList{QStringLiteral("bars colour 6"), QStringLiteral("panel colour 6"),
                           QStringLiteral("bars theme %1").arg(bars),
                           QStringLiteral("pane theme %1").arg(pane)};
    };
    QTest::newRow("0") << 0 << 0 << applied(0, 0);
    QTest::newRow("1") << 1 << 1 << applied(1, 1);
    // Blue, Olive or Metallic chosen before: the window shows Office 2003 and resets the colour.
    QTest::newRow("2") << 2 << 2 << applied(2, 2);
    // The code is not the place in the list: bars theme 3 belongs to Native WinXP, which stands at
    // index 6.
    QTest::newRow("3") << 3 << 6 << applied(3, 3);
    // Whidbey and the start theme select nothing new: Blue stays, not applied.
    QTest::newRow("4") << 4 << 3 << QStringList();
    QTest::newRow("7") << 7 << 3 << QStringList();
}

void tst_style_form::loadShowsTheCurrentTheme() {
    QFETCH(int, barsTheme);
    QFETCH(int, selected);
    QFETCH(QStringList, calls);
    RecordingTarget target;
    target.barsTheme = barsTheme;
    StyleForm form(&target, local);
    form.load();
    QCOMPARE(form.themeIndex(), selected);
    // The skins are listed after the theme has been applied, so the listing comes last; it is also
    // the only call when no theme fits.
    calls << QStringLiteral("list %1 0").arg(local);
    QCOMPARE(target.take(), calls);
}

// Runs without a GUI application, so neither the form nor these tests may come to use widgets.
QTEST_GUILESS_MAIN(tst_style_form)
#include "tst_style_form.moc"
