/*
 * Finds the manual's page for a window and opens it in the browser, from a menu or by F1. An
 * application-wide event filter catches the key, the focused widget's parents are searched for a
 * known object name, and the chapter found becomes a file address in the manual folder. The start
 * page may instead come from the product settings. When no manual is found the address is empty,
 * and opening it shows a warning.
 */
#include "app/gui/HelpPages.h"

#include "foundation/ProductSettings.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

namespace {

const QString title = QStringLiteral("在线帮助");

// The window or dialog (by object name) and the manual's chapter about it.
struct Chapter {
    const char *objectName;
    const char *page;
};
// The names must equal the windows' object names exactly. The part after "#" is a place within the
// page and is split off when the address is built.
const Chapter chapters[] = {
    {"frmLogin", "login.html"},
    {"frmPwd", "login.html#password"},
    {"frmMain", "index.html"},
    {"frmLeft", "index.html#panel"},
    {"frmStyle", "index.html#appearance"},
    {"frmOut", "ticket.html"},
    {"frmOutSrch", "search.html"},
    {"frmPreview", "print.html#preview"},
    {"frmCompanyInfo", "print.html#company"},
    {"frmPrintSet", "calibration.html"},
    {"frmUser", "users.html#users"},
    {"frmPwdSet", "users.html#user-password"},
    {"frmUserSrch", "users.html#search"},
    {"frmDept", "users.html#departments"},
    {"frmDeptSrch", "users.html#search"},
    {"frmAcc", "users.html#rights"},
    {"frmOutSum", "summary.html"},
    {"frmPrint", "summary.html#report-viewer"},
    {"dlgPrint", "summary.html#report-print"},
    {"frmDBSet", "servers.html#dialog"},
    {"frmHist", "history.html#history"},
    {"frmOrder", "orders.html"},
    {"frmBoard", "orders.html#board"},
    {"frmBoardSet", "orders.html#board-settings"},
};

// The web page that earlier versions shipped as HelpPage: a home laid out by
// one of them still holds it, and it counts as not set.
const QString formerHelpPage =
    QStringLiteral("http://www.vorlane.com.cn/articles_view.asp?infoid=289&ref_type=8");

// Returned by reference so that the test hook can set it; while it is empty, the program's own
// folders are searched.
QString &testFolder() {
    static QString folder;
    return folder;
}

// A folder set for tests replaces the search completely: without an index.html in it the manual
// counts as missing, even if an installed one exists.
QString manualFolder() {
    if (!testFolder().isEmpty())
        return QFileInfo::exists(testFolder() + QStringLiteral("/index.html")) ? testFolder() : QString();
    return HelpPages::findManual(QCoreApplication::applicationDirPath());
}

QString configuredHelpPage() {
    const QString page = ProductSettings::helpPage().trimmed();
    return page == formerHelpPage ? QString() : page;
}

// An empty address means that no manual was found, so the message lists the folders that were
// searched.
void open(QWidget *parent, const QUrl &url) {
    if (url.isEmpty()) {
        const QStringList places = testFolder().isEmpty()
                                       ? HelpPages::manualFolders(QCoreApplication::applicationDirPath())
                                       : QStringList{testFolder()};
        MsgBox::warning(parent,
                        QStringLiteral("找不到用户手册（index.html），查找过：\n%1\n"
                                       "请重新安装程序；从源码构建时，请先运行 make manual。")
                            .arg(places.join(QLatin1Char('\n'))),
                        title);
        return;
    }
    if (!Shell::openUrl(url))
        MsgBox::warning(parent,
                        QStringLiteral("无法打开浏览器显示帮助：\n%1")
                            .arg(url.isLocalFile() ? url.toLocalFile() : url.toString()),
                        title);
}

class F1Key : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        // An application filter also sees events of objects that are not widgets, such as native
        // windows; the type test keeps the cast to QWidget below valid.
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Seen first at the widget with the keyboard focus; taken there, so
            // that the windows around it do not see it again.
            if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
                HelpPages::openChapterFor(static_cast<QWidget *>(watched));
                return true;
            }
        }
        // F1 with Shift, Ctrl or another modifier passes through to the widget like any other key.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString HelpPages::chapterOf(const QString &objectName) {
    for (const Chapter &c : chapters) {
        if (objectName == QLatin1String(c.objectName))
            return QString::fromLatin1(c.page);
    }
    return {};
}

QString HelpPages::chapterFor(const QWidget *widget) {
    // The nearest listed name wins. Since parentWidget also leads from a dialog to its owner, an
    // unlisted dialog gets the chapter of the window it belongs to.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString chapter = chapterOf(w->objectName());
        if (!chapter.isEmpty())
            return chapter;
    }
    return QStringLiteral("index.html");
}

QStringList HelpPages::windowsWithChapters() {
    QStringList names;
    for (const Chapter &c : chapters)
        names << QString::fromLatin1(c.objectName);
    return names;
}

// The order matters, as findManual takes the first folder that holds the manual: the one beside
// the program comes before the shared one.
QStringList HelpPages::manualFolders(const QString &programFolder) {
    const QDir dir(programFolder);
    return {QDir::cleanPath(dir.filePath(QStringLiteral("manual"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/doc/vorlane/manual")))};
}

QString HelpPages::findManual(const QString &programFolder) {
    for (const QString &folder : manualFolders(programFolder)) {
        // The folder alone is not enough; index.html must be a regular file in it.
        if (QFileInfo(folder + QStringLiteral("/index.html")).isFile())
            return folder;
    }
    return {};
}

QUrl HelpPages::chapterPage(const QString &chapter) {
    const QString folder = manualFolder();
    if (folder.isEmpty())
        return {};
    // "login.html#password" becomes the file login.html with the fragment "password". Left in the
    // path, the "#" would be taken as part of the file name.
    const qsizetype hash = chapter.indexOf(QLatin1Char('#'));
    QUrl url = QUrl::fromLocalFile(QDir(folder).filePath(hash < 0 ? chapter : chapter.left(hash)));
    if (hash >= 0)
        url.setFragment(chapter.mid(hash + 1));
    return url;
}

QUrl HelpPages::startPage() {
    // A configured page goes ahead of the manual, so the start page can open without a manual on
    // the disk.
    const QString page = configuredHelpPage();
    if (!page.isEmpty())
        return QUrl(page);
    return chapterPage(QStringLiteral("index.html"));
}

void HelpPages::openStartPage(QWidget *parent) {
    open(parent, startPage());
}

void HelpPages::openChapterFor(QWidget *widget) {
    // The chapter is looked up from the focused widget, but a warning belongs to its whole window.
    // Without a widget the manual's first page is opened.
    open(widget ? widget->window() : nullptr, chapterPage(chapterFor(widget)));
}

void HelpPages::installF1Key() {
    static QObject *installed = nullptr;
    // A repeated call adds no second filter, and without an application object there is nothing to
    // install it on.
    if (installed || !qApp)
        return;
    installed = new F1Key(qApp);
    qApp->installEventFilter(installed);
}

void HelpPages::Test::useManualFolder(const QString &folder) {
    testFolder() = folder;
}
