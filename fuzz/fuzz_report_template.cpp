// A report template file (rpt/*.rpt) as the report viewer reads it, and,
// when it is usable, its first and last page laid out and painted.
#include "FuzzSupport.h"

#include "reports/gui/ReportDocument.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString file = Fuzz::put(QStringLiteral("rpt/Fuzz.rpt"), data, size);
    QString reason;
    const std::optional<ReportTemplate> t = ReportTemplate::read(file, &reason);
    if (!t) {
        Fuzz::require(!reason.isEmpty(), "a refused template says why");
        return 0;
    }
    // A few rows, one of them long enough to wrap in any column.
    ReportData rows;
    for (int r = 0; r < 40; ++r) {
        QStringList row;
        for (qsizetype c = 0; c < t->columns.size(); ++c)
            row << (r == 1 ? QStringLiteral("混凝土送货单 C30 泵送 ").repeated(6)
                           : QString::number(r * 7 + c));
        rows.rows << row;
    }
    const ReportDocument doc(*t, rows);
    Fuzz::require(doc.pageCount() >= 1, "a laid out report has a page");
    QImage page(int(t->pageWidth()), int(t->pageHeight()), QImage::Format_RGB32);
    for (const int n : {0, doc.pageCount() - 1}) {
        page.fill(Qt::white);
        QPainter painter(&page);
        doc.paintPage(painter, n, 1.0, QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    }
    return 0;
}
