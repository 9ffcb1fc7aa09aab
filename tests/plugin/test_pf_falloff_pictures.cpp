// The compiled-in images: the falloff pictures are what the curves draw, and they show the curves.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "dzimagecompare.h"
#include "pf_falloff.h"
#include "pf_falloff_pictures.h"

namespace {

struct PictureCase {
    PfFalloffMode mode;
    char const* file;
};

void PrintTo(PictureCase const& c, std::ostream* os) {
    *os << c.file;
}

// Light pixels belong to the shape, dark ones to the ground.
bool IsShape(QRgb pixel) {
    return qGray(pixel) > 0x80;
}

// The height of the shape in a column, from the bottom margin up, as a weight 0..1.
double WeightShownAt(QImage const& image, int column) {
    double const top = 10.0, bottom = PF_FALLOFF_PICTURE_HEIGHT - 8.0;
    for (int y = 0; y < image.height(); ++y)
        if (IsShape(image.pixel(column, y)))
            return (bottom - y) / (bottom - top);
    return 0.0;
}

// The largest difference of one channel; anti-aliasing may round the two sides of a symmetric shape apart.
int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

class PfFalloffPicture : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override { PfInitImageResources(); }
};

}  // namespace

TEST_P(PfFalloffPicture, TheCompiledInFileIsWhatTheCurveDraws) {
    PictureCase const& c = GetParam();
    EXPECT_EQ(PfFalloffPictureFileName(c.mode), c.file);
    QImage const compiled(QString(":/img/") + c.file);
    ASSERT_FALSE(compiled.isNull()) << "missing; run scripts/make-images";
    EXPECT_EQ(compiled.size(), QSize(618, 150));
    // A few levels of anti-aliasing are allowed for another rasteriser (another Qt too).
    EXPECT_TRUE(dztest::imagesNear(PfDrawFalloffPicture(c.mode), compiled, 8))
        << "resources/img is out of date; run scripts/make-images";
    // The allowance still tells the curves apart: the next mode's picture never passes for this one.
    auto const next = PfFalloffMode((uint32_t(c.mode) + 1) % 7);
    EXPECT_FALSE(dztest::imagesNear(PfDrawFalloffPicture(next), compiled, 8));
}

TEST_P(PfFalloffPicture, ShowsTheCurveMirroredAboutTheCentreAndNothingBeyondTheRadius) {
    PictureCase const& c = GetParam();
    QImage const image = PfDrawFalloffPicture(c.mode);
    int const half = image.width() / 2;
    for (int column = 0; column < half; ++column) {
        EXPECT_LE(ChannelDistance(image.pixel(half + column, 75), image.pixel(half - 1 - column, 75)), 3)
            << column;
    }
    // Past the radius (1 / 1.15 of the half width) only the ground and the radius mark remain.
    for (int column = half - 36; column < half; ++column)
        EXPECT_FALSE(IsShape(image.pixel(half + column, 60)));
    if (c.mode == PfFalloffMode::Random)
        return;
    bool seeded = true;
    PfFalloffCurve const curve = PfGetFalloffCurve(c.mode, &seeded);
    for (double x : {0.05, 0.3, 0.5, 0.7, 0.85}) {
        int const column = int(x / 1.15 * half);
        EXPECT_NEAR(WeightShownAt(image, half + column), curve((column + 0.5) / half * 1.15), 0.04)
            << "x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PfFalloffPicture,
                         ::testing::Values(PictureCase{PfFalloffMode::SmoothCurve, "01-smooth-curve.png"},
                                           PictureCase{PfFalloffMode::Sphere, "02-sphere.png"},
                                           PictureCase{PfFalloffMode::InverseSquare, "03-inverse-square.png"},
                                           PictureCase{PfFalloffMode::Sharp, "04-sharp.png"},
                                           PictureCase{PfFalloffMode::Linear, "05-linear.png"},
                                           PictureCase{PfFalloffMode::Constant, "06-constant.png"},
                                           PictureCase{PfFalloffMode::Random, "07-random.png"}));

TEST(PfFalloffPictures, NoPictureForAModeWithoutACurve) {
    EXPECT_TRUE(PfDrawFalloffPicture(PfFalloffMode(7)).isNull());
    EXPECT_TRUE(PfFalloffPictureFileName(PfFalloffMode(7)).isEmpty());
}

TEST(PfFalloffPictures, TheCogIsCompiledInOpaqueInTheMiddleOfATransparentGround) {
    PfInitImageResources();
    QImage const cog = QImage(":/img/cog.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(cog.isNull());
    EXPECT_EQ(cog.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(cog.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(cog.pixel(16, 16)), 0);  // the hole
    EXPECT_EQ(qAlpha(cog.pixel(16, 8)), 255);
    EXPECT_TRUE(dztest::imagesNear(PfDrawCogIcon(), cog))
        << "resources/img is out of date; run scripts/make-images";
}

// The comparison of the compiled-in cog lets a rasteriser's rounding pass and catches a wrong picture.
TEST(PfFalloffPictures, TheCogComparisonTellsAWrongCogFromAnotherRounding) {
    QImage const drawn = PfDrawCogIcon().convertToFormat(QImage::Format_ARGB32);
    auto changed = [&](auto change) {
        QImage image = drawn.copy();
        change(image);
        return image;
    };
    auto level = [](QRgb c, int by) { return qRgba(qRed(c) + by, qGreen(c) + by, qBlue(c) + by, qAlpha(c)); };
    struct Row {
        char const* what;
        QImage image;
        bool passes;
    };
    Row const rows[] = {
        {"the same", drawn, true},
        {"edge pixels a level up, as another CPU rounds them", changed([&](QImage& image) {
             for (QPoint p : {QPoint(30, 16), QPoint(16, 1), QPoint(5, 5)})
                 image.setPixel(p, level(image.pixel(p), 1));
         }),
         true},
        {"the tooth at 3 o'clock missing", changed([](QImage& image) {
             QPainter painter(&image);
             painter.setCompositionMode(QPainter::CompositionMode_Clear);
             painter.fillRect(QRect(27, 12, 5, 9), Qt::transparent);
         }),
         false},
        {"turned by half a tooth", changed([&](QImage& image) {
             image.fill(Qt::transparent);
             QPainter painter(&image);
             painter.translate(16, 16);
             painter.rotate(360.0 / 16);
             painter.translate(-16, -16);
             painter.drawImage(0, 0, drawn);
         }),
         false},
        {"the body a little darker", changed([&](QImage& image) {
             for (int y = 0; y < image.height(); ++y)
                 for (int x = 0; x < image.width(); ++x)
                     if (qAlpha(image.pixel(x, y)) == 255)
                         image.setPixel(x, y, level(image.pixel(x, y), -16));
         }),
         false},
        {"a larger picture", drawn.scaled(64, 64), false},
    };
    for (Row const& row : rows) EXPECT_EQ(bool(dztest::imagesNear(row.image, drawn)), row.passes) << row.what;
}
