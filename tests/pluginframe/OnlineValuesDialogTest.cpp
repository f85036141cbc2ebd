// The online dialog and its trend: the value with its unit, the connection state, a bounded
// trend, and readings drawn where the measuring range puts them.

#include "pluginframe/OnlineValuesDialog.h"

#include <algorithm>
#include <string>

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "pluginframe/TrendWidget.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

const ProjectDevice kPressureTransmitter{"PT-101", "PressureTransmitter", 12, {}};

OnlineSample pressure(double value, const char* unit = "bar") {
    return {std::chrono::milliseconds(0), value, "PressureUnit", unit, 0, 16};
}

QString labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label == nullptr ? QString() : label->text();
}

const TrendWidget& trendOf(const QWidget& dialog) {
    const auto* trend = dialog.findChild<TrendWidget*>();
    EXPECT_NE(trend, nullptr);
    return *trend;
}

TEST(OnlineValuesDialog, ShowsTheValueWithItsUnitToTheRangesPrecision) {
    struct Case {
        OnlineSample sample;
        const char* shown;
    };
    const Case cases[] = {
        {pressure(12.3456), "12.35 bar"},
        {pressure(-0.001), "0.00 bar"},
        {{{}, 90.26, "TemperatureUnit", "degC", -200, 850}, "90.3 °C"},
        {{{}, 0.123456, "FlowUnit", "m3/h", 0, 1}, "0.123 m³/h"},
        {{{}, 7.5, "", "", 0, 0}, "7.50"},
    };
    for (const Case& c : cases) {
        OnlineValuesDialog dialog(kPressureTransmitter, DtmTexts());
        EXPECT_TRUE(dialog.valueText().isEmpty());
        dialog.showSample(c.sample);
        EXPECT_EQ(dialog.valueText(), QString::fromUtf8(c.shown));
    }
}

TEST(OnlineValuesDialog, SaysWhetherTheDeviceIsConnectedAndKeepsWhatItHas) {
    test::TranslationSetup setup;
    setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    DtmTexts texts(setup.create());
    OnlineValuesDialog dialog(kPressureTransmitter, texts);
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Not connected"));
    EXPECT_EQ(labelText(dialog, "measuredVariable"), QStringLiteral("Pressure"));

    dialog.setConnected(true);
    dialog.showSample(pressure(4));
    dialog.showSample(pressure(5));
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Connected"));

    dialog.setConnected(false);
    ASSERT_TRUE(texts.selectLanguage(1031));
    dialog.retranslate(texts);
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Nicht verbunden"));
    EXPECT_EQ(labelText(dialog, "caption"), QStringLiteral("Online-Werte"));
    EXPECT_EQ(labelText(dialog, "measuredVariable"), QStringLiteral("Druck"));
    // The last value and the trend stay, the value greyed; numbers are written as the
    // language writes them, on the trend's axis too.
    EXPECT_EQ(dialog.valueText(), QStringLiteral("5,00 bar"));
    EXPECT_EQ(trendOf(dialog).lowerLabel(), QStringLiteral("0,00 bar"));
    EXPECT_EQ(trendOf(dialog).upperLabel(), QStringLiteral("16,00 bar"));
    dialog.showSample(pressure(-0.001));
    EXPECT_EQ(dialog.valueText(), QStringLiteral("0,00 bar"));
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("value"))->isEnabled());
    EXPECT_EQ(trendOf(dialog).readings().size(), 3u);
}

TEST(OnlineValuesDialog, TrendKeepsTheLatestReadingsAndStartsAnewWithAnotherUnit) {
    OnlineValuesDialog dialog(kPressureTransmitter, DtmTexts());
    const std::size_t capacity = trendOf(dialog).capacity();
    for (std::size_t i = 0; i < capacity + 60; ++i)
        dialog.showSample(pressure(static_cast<double>(i) / 100));
    const auto& readings = trendOf(dialog).readings();
    ASSERT_EQ(readings.size(), capacity);
    EXPECT_DOUBLE_EQ(readings.front(), 0.60);
    EXPECT_DOUBLE_EQ(readings.back(), static_cast<double>(capacity + 59) / 100);

    dialog.showSample(pressure(3000, "mbar"));
    EXPECT_EQ(trendOf(dialog).readings().size(), 1u);
    EXPECT_EQ(dialog.valueText(), QStringLiteral("3000.00 mbar"));
}

// The rows of the picture where the line of the readings (drawn in the highlight colour) is.
std::pair<int, int> lineRows(TrendWidget& trend) {
    QImage picture(trend.size(), QImage::Format_RGB32);
    trend.render(&picture);
    int top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

TEST(TrendWidget, DrawsReadingsWhereTheRangePutsThem) {
    struct Case {
        double reading;
        int lowestTop; // the line's rows lie within [lowestTop, highestBottom] of 100
        int highestBottom;
    };
    const Case cases[] = {
        {10, 0, 25},   // the upper end at the top
        {0, 75, 99},   // the lower end at the bottom
        {5, 35, 65},   // the middle
        {25, 0, 25},   // beyond the range: at its end, still in view
        {-25, 75, 99}, // below it likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        TrendWidget trend(nullptr, 20);
        QPalette palette = trend.palette();
        palette.setColor(QPalette::Highlight, Qt::red);
        palette.setColor(QPalette::Base, Qt::white);
        trend.setPalette(palette);
        trend.resize(200, 100);
        trend.setRange(0, 10, QStringLiteral("0 bar"), QStringLiteral("10 bar"));
        for (int i = 0; i < 10; ++i)
            trend.addReading(c.reading);
        const auto [top, bottom] = lineRows(trend);
        ASSERT_GE(bottom, 0) << "no line drawn";
        EXPECT_GE(top, c.lowestTop);
        EXPECT_LE(bottom, c.highestBottom);
    }
}

} // namespace
} // namespace calden::pluginframe
