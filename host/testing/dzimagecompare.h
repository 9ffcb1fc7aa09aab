#pragma once

// Pictures compared as a person would: a rasteriser's rounding depends on the CPU's code path (Qt's raster
// engine and Mesa's llvmpipe pick their SIMD code when they run), so an anti-aliased edge may differ by a
// level from one machine to the next. A few levels pass; a missing or moved shape, or a wrong colour, fails.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "dzglcontext.h"

namespace dztest {

// The levels by which a channel may differ between machines.
int const kRasterLevels = 2;

// Every channel, alpha included, within `levels` of the wanted colour.
inline ::testing::AssertionResult coloursNear(Rgba const& got, Rgba const& want, int levels = kRasterLevels) {
    if (got.isNear(want, levels))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not within " << levels << " levels of " << want;
}

// The same size, and every pixel within `levels` of the wanted one in each channel, alpha included (both
// compared as ARGB32, so that the image formats need not match). A failure tells how many pixels are off and
// the worst of them.
inline ::testing::AssertionResult imagesNear(QImage const& got, QImage const& want,
                                             int levels = kRasterLevels) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "the image is " << got.width() << " x " << got.height()
                                             << ", not " << want.width() << " x " << want.height();
    QImage const a = got.convertToFormat(QImage::Format_ARGB32);
    QImage const b = want.convertToFormat(QImage::Format_ARGB32);
    auto rgba = [](QRgb c) { return Rgba{qRed(c), qGreen(c), qBlue(c), qAlpha(c)}; };
    int off = 0, worst = -1, worstX = 0, worstY = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            Rgba const p = rgba(a.pixel(x, y)), q = rgba(b.pixel(x, y));
            int const d = std::max(
                {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            if (d <= levels)
                continue;
            ++off;
            if (d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
    if (off == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << off << " of " << a.width() * a.height() << " pixels differ by more than " << levels
           << " levels; the worst at (" << worstX << ", " << worstY << "): " << rgba(a.pixel(worstX, worstY))
           << " instead of " << rgba(b.pixel(worstX, worstY));
}

}  // namespace dztest
