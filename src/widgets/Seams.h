#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// The file-open dialog. Tests queue the file a person would pick.
namespace FileDialogs {
// The chosen file, or empty text when the dialog was closed without one.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The file to write, or empty text when the dialog was closed without one.
// Without confirmOverwrite the dialog does not ask about an existing file:
// the caller asks about the file it will really write.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        bool confirmOverwrite = true);
namespace Test {
void startRecording();
void stopRecording();
void queueFile(const QString &file); // empty text: closed without a file (open and save alike)
QStringList captions();
// For each save dialog asked for: whether it would have asked about an existing file itself.
QList<bool> overwriteConfirmations();
} // namespace Test
} // namespace FileDialogs

// The printer. The program prints on the default printer or on a printer
// chosen by name; tests send every page to a PDF file through the same
// drawing code, and may say which printers are installed.
namespace PrinterSeam {
// A printer ready for painting, or null with a Chinese explanation.
std::unique_ptr<QPrinter> acquire(QString *error);
// The printer of that name, ready for painting; empty text is the default
// printer. Null with a Chinese explanation.
std::unique_ptr<QPrinter> acquireNamed(const QString &name, QString *error);
// The names of the printers installed on this computer.
QStringList printerNames();
// A printer for the printer dialog to start from: the default printer, or a
// PDF printer when there is none.
std::unique_ptr<QPrinter> forChoice();
// The printer dialog: a person chooses the printer and its paper for the
// printer given. True when accepted.
bool setup(QWidget *parent, QPrinter *printer);
// The print dialog of a document of lastPage pages: a person chooses the
// printer, all pages, the page shown or a range of pages, and the number of
// copies, for the printer given; it opens with all pages and one copy. True
// when accepted (the printer then holds the choices); false prints nothing.
bool print(QWidget *parent, QPrinter *printer, int lastPage);
namespace Test {
// Every page goes to this PDF file, A4, its drawing area the whole page;
// empty text ends the redirection.
void redirectToPdf(const QString &pdfFile);
void failWith(const QString &error); // the next acquire fails
// While recording, no printer dialog is displayed: the next queued choice
// is made on the printer (returning true accepts), else it is cancelled.
void startRecording();
void stopRecording();
void queueSetup(std::function<bool(QPrinter &)> choice);
int setupCount(); // printer dialogs opened while recording
// The same for the print dialog: the next queued choice is made (returning
// true prints), else it is cancelled.
void queuePrint(std::function<bool(QPrinter &)> choice);
int printCount(); // print dialogs opened while recording
// While set, these are the printers installed on this computer.
void setPrinterNames(const QStringList &names);
// While hidden, this computer's own printers are out of reach: unless
// redirected there is no default printer and none installed, as on a
// computer without any. Every GUI test program starts so (tests/support), so
// that its results do not depend on the printers of the machine it runs on.
void hideMachinePrinters(bool hidden);
// The printers asked for while redirected, by name ("" the default printer).
QStringList acquiredNames();
} // namespace Test
} // namespace PrinterSeam

// Ending the whole program at once: no window's closing steps run.
namespace AppExit {
void now(int exitCode = 0);
namespace Test {
// While recording, the program does not end; the requests are counted.
void startRecording();
void stopRecording();
int requests();
} // namespace Test
} // namespace AppExit

// The desktop's default handler for web addresses.
namespace Shell {
bool openUrl(const QUrl &url);
namespace Test {
void startRecording();
void stopRecording();
QList<QUrl> opened();
} // namespace Test
} // namespace Shell
