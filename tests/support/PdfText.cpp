/*
 * Reads a PDF by running the external program pdftotext and parsing its output. The plain text
 * serves text and pages; words asks for the form with bounding boxes. A failed run gives an empty
 * string, which ends as empty text or an empty list.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString pdftotext(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString PdfText::text(const QString &pdf) {
    return pdftotext({QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
}

QStringList PdfText::pages(const QString &pdf) {
    // pdftotext ends a page with a form feed, so two pages "A\fB\f" split into "A", "B" and an
    // empty piece that is dropped. Empty output leaves no pages by the same step.
    QStringList pages = text(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfText::Word> PdfText::words(const QString &pdf) {
    const QString html = pdftotext({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> words;
    // Each page tag raises this before its words come, so the first page is 0.
    int page = -1;
    // A PDF point is 1/72 inch: 72 points become 25.4 mm.
    const double mmPerPoint = 25.4 / 72.0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        words.append({page, m.captured(5), m.captured(1).toDouble() * mmPerPoint,
                      m.captured(2).toDouble() * mmPerPoint, m.captured(3).toDouble() * mmPerPoint,
                      m.captured(4).toDouble() * mmPerPoint});
    }
    return words;
}
