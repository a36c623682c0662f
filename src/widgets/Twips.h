#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Places and sizes of the forms are given in twips (1/1440 inch) and turned
// into pixels at the screen's resolution.
namespace Twips {
int toPx(int twips);
int fromPx(int px);
QRect rect(int left, int top, int width, int height);
QSize size(int width, int height);
// A font by family and point size, e.g. ("宋体", 12).
QFont font(const QString &family, double pointSize);
} // namespace Twips

