/*
 * Checks how skin files are found, parsed and turned down, using bytes written into a test folder
 * and the skins laid out with the program. Two helpers build the input: one wraps a variant in a
 * complete skin file, the other swaps a single line of a good variant, so a table row can break
 * one rule at a time. Listing a folder drops a bad file silently, while describing or reading that
 * file reports the kind of problem. The last test goes over the shipped skins and measures the
 * contrast of their texts, including the grid colours derived from them.
 */
#include "TestHome.h"
#include "appearance/SkinFile.h"
#include "foundation/AppHome.h"
#include "foundation/GridColors.h"

#include <QDir>
#include <QTest>

namespace {

// A usable variant; tests change one line of it.
const QByteArray goodVariant = "ColorScheme=蓝色\n"
                               "FontSize=标准\n"
                               "FontPointSize=9\n"
                               "Window=#ECE9D8\n"
                               "WindowText=#000000\n"
                               "Base=#FFFFFF\n"
                               "Text=#000000\n"
                               "Button=#DCE6F8\n"
                               "ButtonText=#000000\n"
                               "Highlight=#316AC5\n"
                               "HighlightedText=#FFFFFF\n";

// The variant goes last, so text appended to it still belongs to [Normal.ini]; the table relies on
// this to add a key, a stray line or a second section to a good file.
QByteArray skin(const QByteArray &variant = goodVariant) {
    return "; a skin\n[Skin]\nName=测试\n\n[Normal.ini]\n" + variant;
}

// The variant with the line that starts with the key replaced.
QByteArray replaced(const QByteArray &key, const QByteArray &with) {
    // The newline put in front lets the key match only at the start of a line: looking for "Text="
    // must skip "WindowText=" and "HighlightedText=". It also gives the first line, ColorScheme,
    // something to match.
    QByteArray v = "\n" + goodVariant;
    const qsizetype at = v.indexOf("\n" + key) + 1;
    // indexOf() gives -1 for an unknown key, which the added 1 turns into 0, while a found line
    // starts at 1 or later.
    Q_ASSERT(at > 0);
    const qsizetype end = v.indexOf('\n', at);
    return v.replace(at, end - at, with).mid(1);
}

QStringList names(const QList<SkinDescription> &skins) {
    QStringList n;
    for (const SkinDescription &d : skins)
        n << d.name;
    return n;
}

} // namespace

class tst_skin_file : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badFilesAreNotListed_data();
    void badFilesAreNotListed();
    void unreadableFiles();
    void missingOrEmptyFolder();
    void readingVariants();
    void shippedSkins();
};

void tst_skin_file::badFilesAreNotListed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    const auto row = [](const char *name, const QByteArray &bytes, SkinProblem::Kind kind) {
        QTest::newRow(name) << bytes << int(kind);
    };
    row("empty", QByteArray(), SkinProblem::NoSkinSection);
    // The length is given because the literal holds NUL bytes; without it the array would end
    // before the first of them, after 8 bytes instead of 16.
    row("binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), SkinProblem::NotText);
    row("NUL inside", skin() + QByteArray(1, '\0'), SkinProblem::NotText);
    // The scheme name is swapped for bytes that hold no NUL but cannot be decoded: 0xC0 never
    // occurs in valid UTF-8.
    row("GB18030, not UTF-8", skin().replace("蓝色", QByteArray("\xc0\xb6\xc9\xab")), SkinProblem::NotUtf8);
    row("no [Skin]", QByteArray("[Normal.ini]\n") + goodVariant, SkinProblem::NoSkinSection);
    row("no scheme name", skin(replaced("ColorScheme=", "ColorScheme=")), SkinProblem::UnnamedVariant);
    row("no size name", skin(replaced("FontSize=", "; no size")), SkinProblem::UnnamedVariant);
    row("colour word", skin(replaced("Window=", "Window=blau")), SkinProblem::BadColor);
    row("colour bad digit", skin(replaced("Base=", "Base=#12345G")), SkinProblem::BadColor);
    // Eight hex digits are refused here although QColor itself would take them as #AARRGGBB.
    row("colour with alpha", skin(replaced("Text=", "Text=#80000000")), SkinProblem::BadColor);
    row("colour empty", skin(replaced("Button=", "Button=")), SkinProblem::BadColor);
    row("optional colour bad", skin(goodVariant + "BarLight=rgb(1,2,3)\n"), SkinProblem::BadColor);
    row("required colour missing", skin(replaced("Highlight=", ";")), SkinProblem::MissingColor);
    row("font size 0", skin(replaced("FontPointSize=", "FontPointSize=0")), SkinProblem::BadFontSize);
    row("font size negative", skin(replaced("FontPointSize=", "FontPointSize=-9")), SkinProblem::BadFontSize);
    row("font size 500", skin(replaced("FontPointSize=", "FontPointSize=500")), SkinProblem::BadFontSize);
    row("font size text", skin(replaced("FontPointSize=", "FontPointSize=大")), SkinProblem::BadFontSize);
    row("font size inf", skin(replaced("FontPointSize=", "FontPointSize=inf")), SkinProblem::BadFontSize);
    row("font size missing", skin(replaced("FontPointSize=", ";")), SkinProblem::BadFontSize);
    row("white on white", skin(replaced("Text=", "Text=#FEFEFE")), SkinProblem::LowContrast);
    row("bar text on its band", skin(goodVariant + "BarLight=#FFFFFF\nBarText=#F0F0F0\n"),
        SkinProblem::LowContrast);
    // The grids as drawn: given grid colours are held to the same contrast.
    row("grid text on its rows", skin(goodVariant + "GridOddRow=#F0F8E0\nGridText=#E6E6E6\n"),
        SkinProblem::LowContrast);
    row("grid text on the other rows", skin(goodVariant + "GridEvenRow=#1E1E1E\nGridText=#202020\n"),
        SkinProblem::LowContrast);
    row("grid header text", skin(goodVariant + "GridFixed=#000000\nGridFixedText=#111111\n"),
        SkinProblem::LowContrast);
    row("grid selection", skin(goodVariant + "GridSelection=#FFFFFF\nGridSelectionText=#F8F8F8\n"),
        SkinProblem::LowContrast);
    row("grid colour bad", skin(goodVariant + "GridOddRow=green\n"), SkinProblem::BadColor);
    row("stray line", skin(goodVariant + "just words\n"), SkinProblem::BadLine);
    row("key before any section", "Name=x\n" + skin(), SkinProblem::BadLine);
    row("empty section name", skin(goodVariant + "[ ]\n"), SkinProblem::BadLine);
    // The name differs from [Normal.ini] in case alone, and the key of the next row from Window
    // likewise, so both rows also prove that duplicates are found regardless of case.
    row("section twice", skin(goodVariant + "[normal.ini]\n" + goodVariant), SkinProblem::DuplicateSection);
    row("key twice", skin(goodVariant + "window=#FFFFFF\n"), SkinProblem::DuplicateKey);
    // 307200 semicolons follow the last line break and form one long comment, so nothing but the
    // size is wrong with this file.
    row("far too large", skin() + QByteArray(300 * 1024, ';'), SkinProblem::TooLarge);
}

// A good skin lies beside the bad file, so the listing must drop the one and still return the
// other. The reason is then asked for from describe() and from read(), and both must give the same
// kind.
void tst_skin_file::badFilesAreNotListed() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    TestHome home;
    const QString folder = home.file(QStringLiteral("Styles"));
    writeBytes(folder + QStringLiteral("/Good.cjstyles"), skin());
    writeBytes(folder + QStringLiteral("/Bad.cjstyles"), bytes);

    QCOMPARE(names(SkinFile::list(folder, false)), QStringList{QStringLiteral("测试")});
    SkinProblem problem;
    SkinFile::describe(folder + QStringLiteral("/Bad.cjstyles"), &problem);
    QCOMPARE(int(problem.kind), kind);
    SkinFile::read(folder + QStringLiteral("/Bad.cjstyles"), QStringLiteral("Normal.ini"), &problem);
    QCOMPARE(int(problem.kind), kind);
}

void tst_skin_file::unreadableFiles() {
    TestHome home;
    const QString folder = home.file(QStringLiteral("Styles"));
    QDir().mkpath(folder + QStringLiteral("/Folder.cjstyles"));
    // The target is never created, so the folder has an entry that cannot be opened.
    QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/Dangling.cjstyles"));
    QVERIFY(SkinFile::list(folder, false).isEmpty());
    for (const QString &name : {QStringLiteral("Folder.cjstyles"), QStringLiteral("Dangling.cjstyles"),
                                QStringLiteral("Missing.cjstyles")}) {
        SkinProblem problem;
        SkinFile::read(folder + QLatin1Char('/') + name, QStringLiteral("Normal.ini"), &problem);
        QCOMPARE(problem.kind, SkinProblem::Unreadable);
    }
}

void tst_skin_file::missingOrEmptyFolder() {
    TestHome home;
    QVERIFY(SkinFile::list(home.file(QStringLiteral("Styles")), false).isEmpty());
    QDir().mkpath(home.file(QStringLiteral("Styles")));
    writeBytes(home.file(QStringLiteral("Styles/readme.txt")), skin()); // not a skin file name
    QVERIFY(SkinFile::list(home.file(QStringLiteral("Styles")), true).isEmpty());
}

void tst_skin_file::readingVariants() {
    TestHome home;
    const QString folder = home.file(QStringLiteral("Styles"));
    // A byte order mark, Windows line ends, both kinds of comment, short colours, no Name.
    QByteArray text = "\xEF\xBB\xBF# comment\n[SKIN]\n[Large.ini]\n" + goodVariant;
    text.replace("FontSize=标准", "FontSize=大号").replace("FontPointSize=9", "FontPointSize = 10.5");
    // Each newline of the finished text is changed, header included, so a CR left hanging on a
    // value would make the names and colours below fail.
    text.replace("Window=#ECE9D8", "Window=#eee").replace("\n", "\r\n");
    writeBytes(folder + QStringLiteral("/sub/Plain.CJSTYLES"), text);
    writeBytes(folder + QStringLiteral("/Empty.cjstyles"), "[Skin]\nName=没有方案\n");

    QVERIFY(SkinFile::list(folder, false).size() == 1); // the sub-folder is not searched
    const QList<SkinDescription> skins = SkinFile::list(folder, true);
    // The first name comes from Name=, the second from the file name without its suffix; a suffix
    // in capitals still marks a skin file.
    QCOMPARE(names(skins), (QStringList{QStringLiteral("没有方案"), QStringLiteral("Plain")}));
    QVERIFY(skins[0].variants.isEmpty()); // listed, offers nothing
    QCOMPARE(skins[1].variants.size(), 1);
    QCOMPARE(skins[1].variants[0].colorScheme, QStringLiteral("蓝色"));
    QCOMPARE(skins[1].variants[0].fontSize, QStringLiteral("大号"));
    QCOMPARE(skins[1].variants[0].iniFileName, QStringLiteral("Large.ini"));

    SkinProblem problem;
    const SkinLook look = SkinFile::read(skins[1].path, QStringLiteral("large.INI"), &problem);
    QVERIFY(problem.ok());
    QCOMPARE(look.pointSize, 10.5);
    // The short form #eee widens by doubling each digit, and the stored value carries no alpha
    // byte.
    QCOMPARE(look.colors.value(QStringLiteral("Window")), 0xEEEEEEu);
    QCOMPARE(look.colors.value(QStringLiteral("HighlightedText")), 0xFFFFFFu);
    SkinFile::read(skins[1].path, QStringLiteral("Normal.ini"), &problem);
    QCOMPARE(problem.kind, SkinProblem::NoSuchVariant);
    QCOMPARE(problem.section, QStringLiteral("Normal.ini"));
}

void tst_skin_file::shippedSkins() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    const QString folder = home.file(QStringLiteral("Styles"));
    const QList<SkinDescription> skins = SkinFile::list(folder, false);
    QStringList files;
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        files << f;
    // Compares with the plain count of files, so a shipped file that fails to parse, or one that
    // is no skin at all, makes the test fail. The lower bound after it keeps 0 == 0 from passing.
    QCOMPARE(skins.size(), files.size()); // every shipped skin is usable
    QVERIFY(skins.size() >= 4);
    bool somePairMissing = false;
    for (const SkinDescription &d : skins) {
        // Sets, so a scheme used by several variants counts once. A skin with 3 schemes and 2
        // sizes could have 6 pairs; with 5 of them present, 5 < 6 sets somePairMissing, which at
        // least one skin must do.
        QSet<QString> schemes, sizes, pairs;
        for (const SkinVariant &v : d.variants) {
            schemes << v.colorScheme;
            sizes << v.fontSize;
            pairs << v.colorScheme + QLatin1Char('/') + v.fontSize;
        }
        QVERIFY2(schemes.size() >= 2, qPrintable(d.name));
        QVERIFY2(sizes.contains(QStringLiteral("标准")) && sizes.contains(QStringLiteral("大号")),
                 qPrintable(d.name));
        somePairMissing = somePairMissing || pairs.size() < schemes.size() * sizes.size();
    }
    QVERIFY(somePairMissing);
    // Every text of every grid reads on its ground, under every variant: on a
    // light ground the house look, on a dark one the ground's own shades.
    for (const SkinDescription &d : skins) {
        for (const SkinVariant &v : d.variants) {
            SkinProblem problem;
            const SkinLook look = SkinFile::read(d.path, v.iniFileName, &problem);
            QVERIFY(problem.ok());
            const GridColors grid = GridColors::derive(look.colors);
            const QString where = d.name + QLatin1Char(' ') + v.iniFileName;
            for (const GridColors::Pair &pair : grid.pairs())
                QVERIFY2(GridColors::contrast(pair.text, pair.ground) >= 4.5,
                         qPrintable(where + QLatin1Char(' ') + pair.name));
            const bool darkGround = GridColors::isDark(look.colors.value(QStringLiteral("Base")));
            QCOMPARE(GridColors::isDark(grid.oddRow), darkGround);
            QCOMPARE(GridColors::isDark(grid.evenRow), darkGround);
            // A skin that gives its own GridOddRow is left out of the comparison with the house
            // colours, but not out of the contrast check above.
            if (!darkGround && !look.colors.contains(QStringLiteral("GridOddRow")))
                QVERIFY2(grid.oddRow == GridColors::HouseOddRow && grid.evenRow == GridColors::HouseEvenRow &&
                             grid.fixed == GridColors::HouseFixed,
                         qPrintable(where));
        }
    }
    // The high-contrast skin keeps its texts at the strictest contrast and its type large.
    const auto hc = std::find_if(skins.begin(), skins.end(), [](const SkinDescription &d) {
        return d.name == QStringLiteral("高对比度");
    });
    // QVERIFY returns from the test on failure, so the end iterator is never dereferenced below.
    QVERIFY(hc != skins.end());
    for (const SkinVariant &v : hc->variants) {
        SkinProblem problem;
        const SkinLook look = SkinFile::read(hc->path, v.iniFileName, &problem);
        QVERIFY(problem.ok());
        QVERIFY(look.pointSize >= 12);
        for (const auto &[text, back] :
             {std::pair{"WindowText", "Window"}, {"Text", "Base"}, {"ButtonText", "Button"}})
            QVERIFY2(SkinFile::contrast(look.colors[QString::fromLatin1(text)],
                                        look.colors[QString::fromLatin1(back)]) >= 7,
                     qPrintable(v.iniFileName + QLatin1Char(' ') + QString::fromLatin1(text)));
    }
}

// Skins are read and measured without any widget, so this main sets up a QCoreApplication and
// needs no display.
QTEST_GUILESS_MAIN(tst_skin_file)
#include "tst_skin_file.moc"
