#pragma once

#include <QApplication>

// The program's application object: a failed data store operation or any
// other error that escapes an event handler is shown, and the program goes on;
// every line edit keeps its text plain (PlainTextValidator).
class VorlaneApplication : public QApplication {
public:
    VorlaneApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

namespace GuiSetup {

// The product's display name, also the title of the per-user settings.
QString productTitle();

// The program's version, the project's version at build time ("1.0.0").
QString productVersion();

// Before the application object exists: points fontconfig at the program's
// font aliases (宋体, SimSun and NSimSun are the Song face AR PL UMing CN).
void prepareFontConfig(const QString &homeFontsConf);

// Chinese texts for Qt's own buttons and dialogs (Qt's translation
// qtbase_zh_CN, with the few texts it lacks), the font aliases inside Qt,
// and the default font. Safe to call more than once.
void installChinese(QApplication &app);

} // namespace GuiSetup
