/*
 * Sets up what the whole interface shares: Chinese texts and fonts, the product's title and
 * version, and an application object that turns exceptions from event handling into message boxes.
 * The font configuration travels through an environment variable, so it must be prepared before
 * fontconfig is first used, whereas installChinese needs the application to exist.
 */
#include "widgets/GuiSetup.h"

#include "foundation/DbError.h"
#include "widgets/MsgBox.h"
#include "widgets/PlainTextValidator.h"

#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include <exception>

namespace {
const QString songFace = QStringLiteral("AR PL UMing CN");

// Texts of Qt's file dialog that Qt's Chinese translation lacks (the
// folder type, read by Qt 6 under another context than the translation
// knows) or words oddly (the size column). Asked before Qt's translation.
class QtTextFixes : public QTranslator {
public:
    using QTranslator::QTranslator;
    // No file is loaded here, so the base class would report this translator as empty and
    // installing it would not count as a language change.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        struct Fix {
            const char *context;
            const char *source;
            const char16_t *text;
        };
        static const Fix fixes[] = {
            {"QFileSystemModel", "Size", u"大小"},
            {"QAbstractFileIconProvider", "Folder", u"文件夹"},
            {"QAbstractFileIconProvider", "File Folder", u"文件夹"},
            {"QAbstractFileIconProvider", "Drive", u"驱动器"},
            {"QAbstractFileIconProvider", "File", u"文件"},
            {"QAbstractFileIconProvider", "%1 File", u"%1 文件"},
        };
        if (!context || !sourceText)
            return {};
        for (const Fix &f : fixes) {
            // Context and source must both match, so "File" is replaced only where the icon
            // provider asks for it.
            if (qstrcmp(context, f.context) == 0 && qstrcmp(sourceText, f.source) == 0)
                return QString::fromUtf16(f.text);
        }
        // A null string, unlike a translation, makes Qt go on to the next translator.
        return {};
    }
};
} // namespace

VorlaneApplication::VorlaneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VorlaneApplication::notify(QObject *receiver, QEvent *event) {
    // Before a line edit is first shown: no box of the program takes a control character.
    if (event->type() == QEvent::Polish && receiver->isWidgetType())
        PlainTextValidator::giveTo(qobject_cast<QLineEdit *>(receiver));
    // Qt's event loop is not made for exceptions passing through it, so they end here and the
    // program keeps running. DbError comes first, so that its own description is shown rather than
    // the general message.
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        MsgBox::warning(activeWindow(), e.description(), GuiSetup::productTitle());
    } catch (const std::exception &e) {
        MsgBox::warning(activeWindow(),
                        QStringLiteral("操作没有完成：%1").arg(QString::fromLocal8Bit(e.what())),
                        GuiSetup::productTitle());
    }
    // Reached only after an exception; the event counts as not handled.
    return false;
}

QString GuiSetup::productTitle() {
    return QStringLiteral("Vorlane混凝土送货管理系统");
}

QString GuiSetup::productVersion() {
    return QStringLiteral(VORLANE_VERSION);
}

void GuiSetup::prepareFontConfig(const QString &homeFontsConf) {
    // A value already in the environment wins, and a missing file leaves fontconfig's own
    // configuration in use.
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE") || !QFileInfo::exists(homeFontsConf))
        return;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(homeFontsConf));
}

void GuiSetup::installChinese(QApplication &app) {
    static bool done = false;
    if (done)
        return;
    // A second call would install both translators again.
    done = true;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    // Qt asks the translator installed last first, so this must follow the one above. It is
    // installed even when Qt's own translation could not be loaded.
    QApplication::installTranslator(new QtTextFixes(&app));
    // A substitute is used only where the named family is not installed.
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                  QStringLiteral("新宋体")})
        QFont::insertSubstitution(family, songFace);
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
}
