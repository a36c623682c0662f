/*
 * Converts lengths both ways between twips and pixels by the primary screen's horizontal logical
 * resolution, which serves for heights too.
 */
#include "widgets/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace {
double dpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
} // namespace

int Twips::toPx(int twips) {
    // At 96 dpi, 555 twips give 555 * 96 / 1440 = 37 pixels.
    return qRound(twips * dpi() / 1440.0);
}

int Twips::fromPx(int px) {
    return qRound(px * 1440.0 / dpi());
}

QRect Twips::rect(int left, int top, int width, int height) {
    return {toPx(left), toPx(top), toPx(width), toPx(height)};
}

QSize Twips::size(int width, int height) {
    return {toPx(width), toPx(height)};
}

QFont Twips::font(const QString &family, double pointSize) {
    QFont f(family);
    f.setPointSizeF(pointSize);
    return f;
}
