/*
 * Stands between the program and four things a test cannot let happen for real: file dialogs,
 * printers, quitting and opening addresses. Each has one recorder, made on first use and kept for
 * the life of the process, which the program's calls and the Test functions share. A call looks at
 * its recorder first and goes on to Qt only when that gives no answer. Starting a recording wipes
 * the answers queued before, so a test starts first, then queues, and reads the results before it
 * stops.
 */
#include "foundation/Seams.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QQueue>

#include <optional>

namespace {

struct FileDialogRecorder {
    bool active = false;
    QQueue<QString> files;
    QStringList captions;
    QList<bool> confirmations;
};

FileDialogRecorder &fileDialogs() {
    static FileDialogRecorder r;
    return r;
}

// Two switches that work apart: pdf redirects acquireNamed(), recording answers setup(). names
// counts whenever it is set, recording or not; it is optional because an empty list is an answer
// too, a PC without printers.
struct PrinterRedirect {
    QString pdf;
    QString failure;
    bool recording = false;
    QQueue<std::function<bool(QPrinter &)>> setups;
    int setupCount = 0;
    std::optional<QStringList> names;
    QStringList acquired;
};

PrinterRedirect &printerRedirect() {
    static PrinterRedirect r;
    return r;
}

struct ExitRecorder {
    bool active = false;
    int requests = 0;
};

ExitRecorder &exits() {
    static ExitRecorder r;
    return r;
}

struct ShellRecorder {
    bool active = false;
    QList<QUrl> urls;
};

ShellRecorder &shell() {
    static ShellRecorder r;
    return r;
}

} // namespace

namespace {
// While recording, the queued file stands for the dialog's answer.
template <typename Dialog>
QString askForFile(Dialog dialog, QWidget *parent, const QString &caption, const QString &dir,
                   const QString &filter, QFileDialog::Options options = {}) {
    FileDialogRecorder &r = fileDialogs();
    if (r.active) {
        r.captions << caption;
        // Open dialogs are noted too, as true since they pass no options, so entry n here belongs
        // to caption n.
        r.confirmations << !options.testFlag(QFileDialog::DontConfirmOverwrite);
        // An empty queue answers as a cancelled dialog does, with a null string.
        return r.files.isEmpty() ? QString() : r.files.dequeue();
    }
    // dialog is a plain function pointer, which carries no default arguments, so the selected
    // filter and the options must be passed in full.
    return dialog(parent, caption, dir, filter, nullptr, options);
}
} // namespace

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter) {
    return askForFile(&QFileDialog::getOpenFileName, parent, caption, dir, filter);
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, bool confirmOverwrite) {
    return askForFile(&QFileDialog::getSaveFileName, parent, caption, dir, filter,
                      confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

void FileDialogs::Test::startRecording() {
    fileDialogs() = FileDialogRecorder();
    fileDialogs().active = true;
}
void FileDialogs::Test::stopRecording() {
    fileDialogs() = FileDialogRecorder();
}
void FileDialogs::Test::queueFile(const QString &file) {
    fileDialogs().files.enqueue(file);
}
QStringList FileDialogs::Test::captions() {
    return fileDialogs().captions;
}
QList<bool> FileDialogs::Test::overwriteConfirmations() {
    return fileDialogs().confirmations;
}

std::unique_ptr<QPrinter> PrinterSeam::acquire(QString *error) {
    return acquireNamed(QString(), error);
}

std::unique_ptr<QPrinter> PrinterSeam::acquireNamed(const QString &name, QString *error) {
    PrinterRedirect &r = printerRedirect();
    // A planned failure comes before the PDF redirect and is used up by one call, even when the
    // caller passes no error. The name asked for in that call is not added to acquired.
    if (!r.failure.isEmpty()) {
        if (error)
            *error = r.failure;
        r.failure.clear();
        return nullptr;
    }
    if (!r.pdf.isEmpty()) {
        // The name as it was asked for: acquire() leaves an empty string here, not the default
        // printer's name.
        r.acquired << name;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(r.pdf);
        // The test page's drawing area is the whole A4 page.
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return printer;
    }
    const QPrinterInfo info =
        name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        if (error)
            *error = name.isEmpty() ? QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。")
                                    : QStringLiteral("没有找到打印机“%1”。").arg(name);
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

QStringList PrinterSeam::printerNames() {
    const PrinterRedirect &r = printerRedirect();
    return r.names ? *r.names : QPrinterInfo::availablePrinterNames();
}

bool PrinterSeam::setup(QWidget *parent, QPrinter *printer) {
    PrinterRedirect &r = printerRedirect();
    // The count goes up even when no choice is queued; the answer is then false, as if the person
    // had cancelled. A queued choice gets the printer itself and may change it as the dialog
    // would.
    if (r.recording) {
        ++r.setupCount;
        return r.setups.isEmpty() ? false : r.setups.dequeue()(*printer);
    }
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

// Unlike the other recorders, this one is not replaced whole: pdf, failure and acquired stay, so a
// redirect set earlier remains in force, while printer names set earlier are dropped.
void PrinterSeam::Test::startRecording() {
    PrinterRedirect &r = printerRedirect();
    r.recording = true;
    r.setups.clear();
    r.setupCount = 0;
    r.names.reset();
}
void PrinterSeam::Test::stopRecording() {
    PrinterRedirect &r = printerRedirect();
    r.recording = false;
    r.setups.clear();
    r.setupCount = 0;
    r.names.reset();
}
void PrinterSeam::Test::queueSetup(std::function<bool(QPrinter &)> choice) {
    printerRedirect().setups.enqueue(std::move(choice));
}
int PrinterSeam::Test::setupCount() {
    return printerRedirect().setupCount;
}

// An empty file name ends the redirect. Either way the list of acquired names starts over, so it
// has to be read first.
void PrinterSeam::Test::redirectToPdf(const QString &pdfFile) {
    printerRedirect().pdf = pdfFile;
    printerRedirect().acquired.clear();
}
void PrinterSeam::Test::setPrinterNames(const QStringList &names) {
    printerRedirect().names = names;
}
QStringList PrinterSeam::Test::acquiredNames() {
    return printerRedirect().acquired;
}
void PrinterSeam::Test::failWith(const QString &error) {
    printerRedirect().failure = error;
}

// Comes back to the caller in both cases: QCoreApplication::exit() only tells the event loop to
// end, so code after the call still runs. The recorder counts requests and does not keep the exit
// code.
void AppExit::now(int exitCode) {
    ExitRecorder &r = exits();
    if (r.active) {
        ++r.requests;
        return;
    }
    QCoreApplication::exit(exitCode);
}
void AppExit::Test::startRecording() {
    exits() = ExitRecorder();
    exits().active = true;
}
void AppExit::Test::stopRecording() {
    exits() = ExitRecorder();
}
int AppExit::Test::requests() {
    return exits().requests;
}

bool Shell::openUrl(const QUrl &url) {
    ShellRecorder &r = shell();
    // While recording, each address counts as opened, so a caller's path for a failed opening is
    // not taken.
    if (r.active) {
        r.urls << url;
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void Shell::Test::startRecording() {
    shell() = ShellRecorder();
    shell().active = true;
}
void Shell::Test::stopRecording() {
    shell() = ShellRecorder();
}
QList<QUrl> Shell::Test::opened() {
    return shell().urls;
}
