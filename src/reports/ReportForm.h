#pragma once

#include "foundation/MessageTypes.h"
#include "store/DataStore.h"

#include <QObject>
#include <QString>

// What the report viewer needs of its report engine: open a template file
// over the report store, prepare its pages and show them.
class ReportEngine {
public:
    virtual ~ReportEngine() = default;
    // False with the reason when the template cannot be opened or prepared;
    // the report shown before then stays shown.
    virtual bool open(const QString &file, QString *reason) = 0;
};

// The report viewer without its widgets: the report id, the startup and the
// current template, the look-ups in REPORTINFO and the menu commands that
// change the templates. The window (ReportWindow) shows what this holds.
class ReportForm : public QObject {
    Q_OBJECT
public:
    // REPORTINFO is read and written on conn, the program's main store.
    explicit ReportForm(const Connection &conn, QObject *parent = nullptr);

    // Where the messages go; without one they are dropped.
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }
    void setEngine(ReportEngine *engine) { engine_ = engine; }

    // The report number, set by the caller before the window loads; key of REPORTINFO.
    QString reportId() const { return reportId_; }
    void setReportId(const QString &id) { reportId_ = id; }
    // Full path of the report's startup template, found at load.
    QString startupTemplate() const { return startupTemplate_; }
    // Full path of the template shown now.
    QString currentTemplate() const { return currentTemplate_; }

    // The window caption: the report's title.
    QString caption() const { return caption_; }

    // The default template folder of the "默认格式" command: Report/ in the program's home.
    static QString defaultFormatFolder();

    // Window load: the startup template and title of the report, then the report.
    void load();
    // Opens the file in the engine. On a failure: the message "打开文件：…"
    // and false; the report shown before stays.
    bool showTemplate(const QString &file);
    // The template path of report id: r_path when r_chk is not 0, else
    // defPath followed by r_name. Empty text when there is no such report
    // or the look-up fails (which is shown).
    QString templateOf(const QString &defPath, const QString &id);
    // The title (R_DESC) of report id; empty text when there is none or the
    // look-up fails (which is shown).
    QString titleOf(const QString &id);
    // Makes fileName the startup template of report id; true when it was stored.
    bool setStartupTemplate(const QString &fileName, const QString &id);
    // Makes report id use its template of the report folder again; true when it was stored.
    bool useFolderTemplate(const QString &id);

    // "打开(&O)" after the file dialog: an empty name changes nothing; a file
    // that opens becomes the current template.
    void openTemplate(const QString &chosenFile);
    // "默认格式(&D)": asks, stores, and shows the shipped template.
    void restoreDefaultFormat();
    // The window is closing: offers to keep an opened template as the startup one.
    void closing();
    // Shows the current template again over the report store's rows as they are now.
    bool reload();

Q_SIGNALS:
    // The caption or the templates changed.
    void changed();

private:
    MsgBox::Answer say(const QString &text, const QString &title, MsgBox::Icon icon,
                       MsgBox::Buttons buttons = MsgBox::Buttons::Ok);
    // The title of the window's failure messages: its caption, else the program's title.
    QString messageTitle() const;
    void lookupFailed(const QString &id, const QString &description);
    bool storeTemplate(const QString &id, int chk, const QString &path);

    const Connection &conn_;
    QString reportId_;
    QString startupTemplate_;
    QString currentTemplate_;
    QString caption_;
    ReportEngine *engine_ = nullptr;
    MsgBox::Presenter presenter_;
};
