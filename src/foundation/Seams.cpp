#include "foundation/Seams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QQueue>

namespace {

struct FileDialogRecorder {
    bool active = false;
    QQueue<QString> files;
    QStringList captions;
};

FileDialogRecorder &fileDialogs() {
    static FileDialogRecorder r;
    return r;
}

struct PrinterRedirect {
    QString pdf;
    QString failure;
};

PrinterRedirect &printerRedirect() {
    static PrinterRedirect r;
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

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter) {
    FileDialogRecorder &r = fileDialogs();
    if (r.active) {
        r.captions << caption;
        return r.files.isEmpty() ? QString() : r.files.dequeue();
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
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

std::unique_ptr<QPrinter> PrinterSeam::acquire(QString *error) {
    PrinterRedirect &r = printerRedirect();
    if (!r.failure.isEmpty()) {
        if (error)
            *error = r.failure;
        r.failure.clear();
        return nullptr;
    }
    if (!r.pdf.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(r.pdf);
        // The test page's drawing area is the whole A4 page.
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return printer;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        if (error)
            *error = QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。");
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void PrinterSeam::Test::redirectToPdf(const QString &pdfFile) {
    printerRedirect().pdf = pdfFile;
}
void PrinterSeam::Test::failWith(const QString &error) {
    printerRedirect().failure = error;
}

bool Shell::openUrl(const QUrl &url) {
    ShellRecorder &r = shell();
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
