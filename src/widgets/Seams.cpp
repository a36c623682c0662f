/*
 * Puts the file dialogs, the printers and their dialogs, the program's exit and the opening of
 * addresses behind functions that look at a static record before they turn to Qt. The Test
 * functions fill and read these records. Starting and stopping a recording both clear what it
 * gathered, so answers are queued after the start and results read before the stop. The printer's
 * PDF redirection, pending failure and hidden state are separate from its recording and outlast
 * it.
 */
#include "widgets/Seams.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QQueue>
#include <QTreeView>

#include <optional>

namespace {

// Each request takes one entry from files and adds one to captions and one to confirmations, so
// the two lists stay in step. An open request adds true to confirmations, as it passes no options.
struct FileDialogRecorder {
    bool active = false;
    QQueue<QString> files;
    QStringList captions;
    QList<bool> confirmations;
};

// Made on the first call and shared by all later ones; the reference lets callers replace the
// whole record.
FileDialogRecorder &fileDialogs() {
    static FileDialogRecorder r;
    return r;
}

// Three independent switches (pdf, machineHidden, recording), a failure that is used up once, and
// the queues and counts of the two dialogs.
struct PrinterRedirect {
    QString pdf;
    QString failure;
    bool recording = false;
    QQueue<std::function<bool(QPrinter &)>> setups;
    int setupCount = 0;
    QQueue<std::function<bool(QPrinter &)>> prints;
    int printCount = 0;
    // Unset means the computer is asked; a set but empty list means that no printer is installed.
    std::optional<QStringList> names;
    QStringList acquired;
    bool machineHidden = false;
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

// The file dialog's list with its sizes and dates written the Chinese way
// (the file model writes them in the system's locale, English on most
// computers).
class ChineseSizesAndDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override {
        // Null when the source is some other model; the texts then pass through unchanged.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
            // Column 1 is the size and column 3 the date. The index belongs to this proxy, so it
            // must be mapped before the file model can be asked about it. A folder's size falls
            // through to the model's own text.
            const QModelIndex source = mapToSource(index);
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (!files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// While recording, the queued file stands for the dialog's answer.
QString askForFile(QFileDialog::AcceptMode mode, QWidget *parent, const QString &caption, const QString &dir,
                   const QString &filter, QFileDialog::Options options = {}) {
    FileDialogRecorder &r = fileDialogs();
    if (r.active) {
        r.captions << caption;
        r.confirmations << !options.testFlag(QFileDialog::DontConfirmOverwrite);
        // With nothing queued the dialog counts as closed without a file.
        return r.files.isEmpty() ? QString() : r.files.dequeue();
    }
    // Qt's own dialog, the same on every desktop, in Chinese.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setObjectName(QStringLiteral("cdl"));
    // The proxy model and the column widths below work on the widgets of Qt's own dialog, which a
    // native dialog would not use.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(mode);
    // AnyFile lets a person type the name of a file that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // setOptions replaces the whole set, so the present options are kept in it; otherwise
    // DontUseNativeDialog would be lost.
    dialog.setOptions(dialog.options() | options);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new ChineseSizesAndDates(&dialog));
    // Room for a size, a file type and a date and time without cutting them.
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(list->font());
        // Three digits' width of padding, measured in the list's font so that the columns follow
        // its size.
        const int pad = metrics.horizontalAdvance(QLatin1Char('0')) * 3;
        list->header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023.9 KB")) + pad);
        list->header()->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("纯文本文档")) + pad);
        list->header()->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + pad);
        // With columns 500 pixels wide in all, the dialog is at least 860 wide; the height is at
        // least 420.
        dialog.resize(dialog.sizeHint().expandedTo(QSize(list->header()->length() + 360, 420)));
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives empty text if the list is empty, the same answer as a cancelled dialog.
    return dialog.selectedFiles().value(0);
}
} // namespace

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter) {
    return askForFile(QFileDialog::AcceptOpen, parent, caption, dir, filter);
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, bool confirmOverwrite) {
    return askForFile(QFileDialog::AcceptSave, parent, caption, dir, filter,
                      confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

void FileDialogs::Test::startRecording() {
    // A fresh record drops files left in the queue, so queueFile must come after this call.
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

// The order decides: a pending failure comes before the PDF redirection, and that before the
// computer's printers.
std::unique_ptr<QPrinter> PrinterSeam::acquireNamed(const QString &name, QString *error) {
    PrinterRedirect &r = printerRedirect();
    if (!r.failure.isEmpty()) {
        if (error)
            *error = r.failure;
        // Used up here, so the following call goes through again.
        r.failure.clear();
        return nullptr;
    }
    if (!r.pdf.isEmpty()) {
        // Only redirected requests are noted; one that met the pending failure has already
        // returned.
        r.acquired << name;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(r.pdf);
        // The test page's drawing area is the whole A4 page.
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return printer;
    }
    // A null QPrinterInfo covers all the cases without a printer: hidden, no default, or no
    // printer of that name. The one check below then handles them alike.
    const QPrinterInfo info = r.machineHidden  ? QPrinterInfo()
                              : name.isEmpty() ? QPrinterInfo::defaultPrinter()
                                               : QPrinterInfo::printerInfo(name);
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
    // A list set by a test wins even while the computer's printers are hidden.
    if (r.names)
        return *r.names;
    return r.machineHidden ? QStringList() : QPrinterInfo::availablePrinterNames();
}

// Neither uses up a pending failure nor adds to the acquired names.
std::unique_ptr<QPrinter> PrinterSeam::forChoice() {
    const PrinterRedirect &r = printerRedirect();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (r.pdf.isEmpty() && !r.machineHidden)
        return printer;
    printer->setOutputFormat(QPrinter::PdfFormat);
    if (!r.pdf.isEmpty()) // an empty name would make it the machine's printer again
        printer->setOutputFileName(r.pdf);
    return printer;
}

bool PrinterSeam::setup(QWidget *parent, QPrinter *printer) {
    PrinterRedirect &r = printerRedirect();
    if (r.recording) {
        ++r.setupCount;
        // The choice leaves the queue before it runs, and its result stands for the dialog's: true
        // accepts. With nothing queued the dialog counts as cancelled.
        return r.setups.isEmpty() ? false : r.setups.dequeue()(*printer);
    }
    QPrintDialog dialog(printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

bool PrinterSeam::print(QWidget *parent, QPrinter *printer, int lastPage) {
    // Clears the range and copies a printer may still hold from an earlier job. This happens
    // before the recording branch, so queued choices start from the same state as a person does.
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(0, 0);
    printer->setCopyCount(1);
    PrinterRedirect &r = printerRedirect();
    if (r.recording) {
        ++r.printCount;
        return r.prints.isEmpty() ? false : r.prints.dequeue()(*printer);
    }
    QPrintDialog dialog(printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // Limits the range that can be entered. A lastPage of 0 still gives the range 1 to 1, never an
    // upper end below the lower.
    dialog.setMinMax(1, qMax(1, lastPage));
    return dialog.exec() == QDialog::Accepted;
}

void PrinterSeam::Test::startRecording() {
    PrinterRedirect &r = printerRedirect();
    r.recording = true;
    r.setups.clear();
    r.setupCount = 0;
    r.prints.clear();
    r.printCount = 0;
    // Forgets the names given earlier, so setPrinterNames must be called after this. The
    // redirection, the failure and the hidden state stay.
    r.names.reset();
}
void PrinterSeam::Test::stopRecording() {
    PrinterRedirect &r = printerRedirect();
    r.recording = false;
    r.setups.clear();
    r.setupCount = 0;
    r.prints.clear();
    r.printCount = 0;
    r.names.reset();
}
void PrinterSeam::Test::queuePrint(std::function<bool(QPrinter &)> choice) {
    printerRedirect().prints.enqueue(std::move(choice));
}
int PrinterSeam::Test::printCount() {
    return printerRedirect().printCount;
}
void PrinterSeam::Test::queueSetup(std::function<bool(QPrinter &)> choice) {
    printerRedirect().setups.enqueue(std::move(choice));
}
int PrinterSeam::Test::setupCount() {
    return printerRedirect().setupCount;
}

void PrinterSeam::Test::redirectToPdf(const QString &pdfFile) {
    printerRedirect().pdf = pdfFile;
    // Cleared when the redirection ends as well, so acquiredNames must be read before that.
    printerRedirect().acquired.clear();
}
void PrinterSeam::Test::setPrinterNames(const QStringList &names) {
    printerRedirect().names = names;
}
QStringList PrinterSeam::Test::acquiredNames() {
    return printerRedirect().acquired;
}
void PrinterSeam::Test::hideMachinePrinters(bool hidden) {
    printerRedirect().machineHidden = hidden;
}
void PrinterSeam::Test::failWith(const QString &error) {
    // Empty text withdraws a failure not yet used up.
    printerRedirect().failure = error;
}

// Control returns to the caller on both paths: QCoreApplication::exit only tells the event loop to
// leave with this code, so statements after the call still run.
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
    if (r.active) {
        r.urls << url;
        // Reports success, so the caller goes on as if the address had been opened.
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
