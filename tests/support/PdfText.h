#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What poppler's pdftotext reads from a PDF file a test wrote: its text, and
// its words with their places. Empty when the file cannot be read.
namespace PdfText {

QString text(const QString &pdf);
// The text of each page.
QStringList pages(const QString &pdf);

// A word with its box in millimetres from the page's top left corner; pages count from 0.
struct Word {
    int page;
    QString text;
    double left, top, right, bottom;
};
QList<Word> words(const QString &pdf);

} // namespace PdfText
