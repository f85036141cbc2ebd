// The online dialog: the value with its unit, the connection state, the trend (an hour of
// readings on a time axis, pause, CSV export), the device's status and identity, and the
// service functions, driven as the user does in the control.

#include "dtmui/OnlineValuesDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "dtm/DeviceTrend.h"
#include "dtm/TrendAxes.h"
#include "dtm/files/TrendExport.h"
#include "dtmui/TrendWidget.h"
#include "pluginframe/PlugInFrameWidget.h"
#include "support/ShippedDeviceTypes.h"
#include "support/TranslationSetup.h"

namespace calden::pluginframe {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using ::testing::HasSubstr;

// The interval at which the control reads an online device. Tests step the manual clock by it and
// space their samples by it. The pause test counts 100 readings in 50 s, which holds only while it
// is 500 ms.
constexpr milliseconds kRead = PlugInFrameControl::kOnlineRefresh;
// 2 March 2026, 08:00 UTC. It lies on a full hour, so expected ticks and exported times can be
// written as plain offsets from it.
constexpr TrendTime kMorning{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 8h};

// The 12 comes back in the loop test question as the current offered first. The parameter list is
// empty, so a test that needs a range or unit from the project builds its own device.
const ProjectDevice kPressureTransmitter{"PT-101", "PressureTransmitter", 12, {}};
const DeviceType kPressureType = calden::test::ShippedDeviceType("PressureTransmitter");

// The last two fields are the range, 0 to 16. They decide how many decimals the value gets, so a
// sample in another unit still carries this range.
OnlineSample pressure(double value, const char* unit = "bar", TrendTime at = kMorning) {
    return {at, value, "PressureUnit", unit, 0, 16};
}

// A trend of the dialog's own, as the control keeps one per device.
std::shared_ptr<DeviceTrend> newTrend() {
    // Each call makes a separate log, so readings from one table case cannot show up in the dialog
    // of the next.
    return std::make_shared<DeviceTrend>(kRead);
}

// A missing label fails the test through the check and then reads as an empty string. A test that
// expects empty text therefore still fails when the label is not there.
QString labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label == nullptr ? QString() : label->text();
}

// Returns null after recording the failure, which is why click() tests the pointer before it sends
// the mouse event.
QPushButton* button(const QWidget& dialog, const char* name) {
    auto* found = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(const QWidget& dialog, const char* name) {
    if (QPushButton* target = button(dialog, name))
        QTest::mouseClick(target, Qt::LeftButton);
}

const TrendWidget& trendOf(const QWidget& dialog) {
    const auto* trend = dialog.findChild<TrendWidget*>();
    EXPECT_NE(trend, nullptr);
    return *trend;
}

// Renders through the widget's own painting into an image of the same size, so one image row is
// one widget row. It also works for a widget that was never shown, as in the TrendWidget tests.
QImage picture(TrendWidget& trend) {
    QImage image(trend.size(), QImage::Format_RGB32);
    trend.render(&image);
    return image;
}

// The number of decimals follows the height of the range and not the value: a height of 16 gives
// two, 1050 gives one and 1 gives three. Without a range, 0 to 0, two are used.
TEST(OnlineValuesDialog, ShowsTheValueWithItsUnitToTheRangesPrecision) {
    struct Case {
        OnlineSample sample;
        const char* shown;
    };
    // -0.001 rounds to zero at two decimals and must lose its sign: "0.00 bar", not "-0.00 bar".
    // The unit codes degC and m3/h are shown as °C and m³/h, and an empty unit leaves no trailing
    // space.
    const Case cases[] = {
        {pressure(12.3456), "12.35 bar"},
        {pressure(-0.001), "0.00 bar"},
        {{kMorning, 90.26, "TemperatureUnit", "degC", -200, 850}, "90.3 °C"},
        {{kMorning, 0.123456, "FlowUnit", "m3/h", 0, 1}, "0.123 m³/h"},
        {{kMorning, 7.5, "", "", 0, 0}, "7.50"},
    };
    // A new dialog for each case, because the text must be empty before the first sample. An old
    // value left in it would hide a showSample that does nothing.
    for (const Case& c : cases) {
        OnlineValuesDialog dialog(kPressureTransmitter, kPressureType, DtmTexts(), newTrend());
        EXPECT_TRUE(dialog.valueText().isEmpty());
        dialog.showSample(c.sample);
        EXPECT_EQ(dialog.valueText(), QString::fromUtf8(c.shown));
    }
}

TEST(OnlineValuesDialog, SaysWhetherTheDeviceIsConnectedAndKeepsWhatItHas) {
    calden::test::TranslationSetup setup;
    setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    // These texts read the translation files under the source directory, so the expected strings
    // below are those of the shipped files. A default DtmTexts, as other tests use, has no such
    // files behind it.
    DtmTexts texts(setup.create());
    OnlineValuesDialog dialog(kPressureTransmitter, kPressureType, texts, newTrend());
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Not connected"));
    EXPECT_EQ(labelText(dialog, "measuredVariable"), QStringLiteral("Pressure"));

    dialog.setConnected(true);
    // Two readings one interval apart. With the third one, added after the disconnection, they
    // make the log size of 3 checked at the end.
    dialog.showSample(pressure(4));
    dialog.showSample(pressure(5, "bar", kMorning + kRead));
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Connected"));

    // Disconnected first and translated afterwards: retranslate() has to write the connection
    // state, the last value and the axis labels again from what the dialog holds, since no new
    // sample arrives in between.
    dialog.setConnected(false);
    // 1031 is the Windows language identifier for German.
    ASSERT_TRUE(texts.selectLanguage(1031));
    dialog.retranslate(texts);
    EXPECT_EQ(labelText(dialog, "connection"), QStringLiteral("Nicht verbunden"));
    EXPECT_EQ(labelText(dialog, "caption"), QStringLiteral("Online-Werte"));
    EXPECT_EQ(labelText(dialog, "measuredVariable"), QStringLiteral("Druck"));
    EXPECT_EQ(button(dialog, "pauseTrend")->text(), QStringLiteral("Anhalten"));
    EXPECT_EQ(button(dialog, "exportTrend")->text(), QStringLiteral("Exportieren…"));
    // The last value and the trend stay, the value greyed; numbers are written as the
    // language writes them, on the trend's axis too.
    EXPECT_EQ(dialog.valueText(), QStringLiteral("5,00 bar"));
    // The axis has whole numbers although the value beside it has two decimals: both ends of 0 to
    // 16 and the grid steps between them are whole.
    EXPECT_EQ(trendOf(dialog).lowerLabel(), QStringLiteral("0 bar"));
    EXPECT_EQ(trendOf(dialog).upperLabel(), QStringLiteral("16 bar"));
    // The dialog still takes a sample while disconnected. The value changes and the log grows, but
    // the label stays disabled. The lost minus sign is checked again here with the decimal comma.
    dialog.showSample(pressure(-0.001, "bar", kMorning + 2 * kRead));
    EXPECT_EQ(dialog.valueText(), QStringLiteral("0,00 bar"));
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("value"))->isEnabled());
    EXPECT_EQ(trendOf(dialog).log().size(), 3u);
}

// Before the first reading the axis shows the project's range, as the language writes
// numbers, every label with the decimals the range's ends need.
TEST(OnlineValuesDialog, TrendAxisShowsTheProjectsRangeBeforeTheFirstReading) {
    calden::test::TranslationSetup setup;
    setup.setTranslationPath(std::string(CALDEN_SOURCE_DIR) + "/Translation/");
    DtmTexts texts(setup.create());
    ASSERT_TRUE(texts.selectLanguage(1031));
    // The range comes from the project's parameters, which are stored as text with a decimal point
    // whatever the language. "12.5" is read as a number and shown as "12,5".
    const ProjectDevice device{
        "PT-101",
        "PressureTransmitter",
        12,
        {{"RangeLower", "0"}, {"RangeUpper", "12.5"}, {"PressureUnit", "bar"}}};
    OnlineValuesDialog dialog(device, kPressureType, texts, newTrend());
    EXPECT_TRUE(dialog.valueText().isEmpty());
    EXPECT_EQ(trendOf(dialog).lowerLabel(), QStringLiteral("0,0 bar"));
    EXPECT_EQ(trendOf(dialog).upperLabel(), QStringLiteral("12,5 bar"));
    // The range 0 to 12.5 gets steps of 5, and the next one, 15, would lie outside. The upper end
    // needs one decimal, so the whole numbers of the grid are written with one as well.
    EXPECT_EQ(trendOf(dialog).gridLabels(),
              (QStringList{QStringLiteral("0,0 bar"), QStringLiteral("5,0 bar"),
                           QStringLiteral("10,0 bar")}));

    // Five digits and more in groups, as French writes them.
    ASSERT_TRUE(texts.selectLanguage(1036));
    // 20000 is large enough to need grouping while the grid value 5000 is not. This shows that
    // four digits stay together and five are split by a narrow no-break space, U+202F.
    const ProjectDevice inMillibar{
        "PT-101",
        "PressureTransmitter",
        12,
        {{"RangeLower", "0"}, {"RangeUpper", "20000"}, {"PressureUnit", "mbar"}}};
    // A second dialog, built after the language was switched. The first one is not retranslated,
    // so its labels say nothing about French.
    OnlineValuesDialog french(inMillibar, kPressureType, texts, newTrend());
    EXPECT_EQ(trendOf(french).upperLabel(), QStringLiteral("20\u202F000 mbar"));
    EXPECT_EQ(trendOf(french).gridLabels(),
              (QStringList{QStringLiteral("0 mbar"), QStringLiteral("5000 mbar"),
                           QStringLiteral("10\u202F000 mbar"), QStringLiteral("15\u202F000 mbar"),
                           QStringLiteral("20\u202F000 mbar")}));
}

// Readings in different units cannot share one value axis. A sample with a new unit therefore
// empties the log before it is added.
TEST(OnlineValuesDialog, TrendStartsAnewWithAnotherUnit) {
    OnlineValuesDialog dialog(kPressureTransmitter, kPressureType, DtmTexts(), newTrend());
    for (int i = 0; i < 5; ++i)
        dialog.showSample(pressure(i, "bar", kMorning + i * kRead));
    // Five bar readings are held when this one arrives. Afterwards the log holds one reading, 3000
    // at its own time, and the unit kept for the trend is mbar.
    dialog.showSample(pressure(3000, "mbar", kMorning + 5 * kRead));
    ASSERT_EQ(trendOf(dialog).log().size(), 1u);
    EXPECT_EQ(trendOf(dialog).log().oldest(), (TrendSample{kMorning + 5 * kRead, 3000}));
    EXPECT_EQ(dialog.trendUnit(), "mbar");
    EXPECT_EQ(dialog.valueText(), QStringLiteral("3000.00 mbar"));
}

// Checks how the capacity is derived from the read interval, and that a full log drops its oldest
// reading for each new one while its indexes still run from oldest to newest.
TEST(TrendLog, KeepsTheNewestReadingsOldestFirstInAFixedRing) {
    // An hour at the read rate, both ends included.
    EXPECT_EQ(TrendLog::CapacityFor(500ms), 7201u);
    // 3,600,000 ms divided by 700 ms is 5142.9, rounded up to 5143 intervals, plus one for the
    // reading at the start: 5144. Rounding down would leave the log a little short of an hour.
    EXPECT_EQ(TrendLog::CapacityFor(700ms), 5144u);

    // Five readings go into three places: 4 takes the place of 1 and 5 that of 2. Index 0 is then
    // 3, index 1 is 4 and the newest is 5.
    TrendLog log(3);
    for (int i = 1; i <= 5; ++i)
        log.add({kMorning + i * 1s, static_cast<double>(i)});
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.oldest(), (TrendSample{kMorning + 3s, 3}));
    EXPECT_EQ(log[1], (TrendSample{kMorning + 4s, 4}));
    EXPECT_EQ(log.newest(), (TrendSample{kMorning + 5s, 5}));
    // Cleared after it has wrapped round, when its start no longer lies at the first place. The
    // next reading must be both the oldest and the newest, with nothing left over from before.
    log.clear();
    EXPECT_TRUE(log.empty());
    log.add({kMorning, 9});
    EXPECT_EQ(log.oldest(), log.newest());
}

// The axis ends at the newest reading and spans one of a few fixed lengths, chosen to cover the
// readings held. Ticks are multiples of the step on the local clock, from the first one inside the
// span.
TEST(TrendAxes, TimeAxisGrowsWithTheReadingsUpToAnHourOnRoundLocalTimes) {
    struct Case {
        const char* name;
        milliseconds held; // from the oldest reading to the newest
        std::chrono::seconds utcOffset;
        std::chrono::minutes span;
        milliseconds tickStep;
        milliseconds firstTick; // after 08:00 UTC
    };
    // Deliberately off every round time, so that the first tick never falls on the start of the
    // axis and has to be rounded up to.
    const TrendTime newest = kMorning + 7min + 25500ms; // 08:07:25.5 UTC
    // With one reading the axis spans a minute, from 08:06:25.5, and the first 10 s tick is
    // 08:06:30. With the offset of 5:45 the hour starts at 12:52:25.5 local time, the next ten
    // minutes are 13:00, and that is 07:15 UTC, or -45 min.
    const Case cases[] = {
        {"one reading", 0ms, 0s, 1min, 10s, 6min + 30s},
        {"90 seconds", 90s, 3600s, 2min, 30s, 5min + 30s},
        {"20 minutes", 20min, 3600s, 30min, 5min, -20min},
        {"an hour exactly", 60min, 0s, 60min, 10min, -50min},
        {"more than an hour: the last one shown", 2h, 0s, 60min, 10min, -50min},
        // Ticks fall on round times of the local clock, not of UTC.
        {"local clock off the hour", 60min, 5h + 45min, 60min, 10min, -45min},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For two hours of readings the oldest lies before the start of the axis. The span is
        // capped at 60 minutes and still ends at the newest reading.
        const TimeAxis axis = TimeAxisFor(newest - c.held, newest, c.utcOffset);
        EXPECT_EQ(axis.end, newest);
        EXPECT_EQ(axis.end - axis.start, c.span);
        EXPECT_EQ(axis.tickStep, c.tickStep);
        // Seconds are written when the step is shorter than a minute; otherwise each label would
        // end in the same ":00".
        EXPECT_EQ(axis.withSeconds, c.tickStep < 1min);
        // The checks below use front() and back(), which must not be called on an empty vector.
        ASSERT_FALSE(axis.ticks.empty());
        EXPECT_EQ(axis.ticks.front(), kMorning + c.firstTick);
        for (std::size_t i = 1; i < axis.ticks.size(); ++i)
            EXPECT_EQ(axis.ticks[i] - axis.ticks[i - 1], c.tickStep);
        // Together these two say that the ticks reach the end of the axis: the last one lies
        // inside, and one more step would pass it.
        EXPECT_LE(axis.ticks.back(), axis.end);
        EXPECT_GT(axis.ticks.back() + c.tickStep, axis.end);
    }
}

// Steps are 1, 2 or 5 times a power of ten. The first tick is the lowest multiple of the step
// inside the range, so -1.5 to 1.5 with a step of 1 starts at -1 and not at the lower end.
TEST(TrendAxes, ValueGridTakesRoundStepsInsideTheRange) {
    struct Case {
        double lower;
        double upper;
        std::vector<double> ticks;
        int decimals;
    };
    // 0 to 16 takes a step of 5 and stops at 15. 0.5 to 0.6 takes 0.02 and needs two decimals. An
    // upper end below the lower one, or an infinite one, gives no grid at all.
    const Case cases[] = {
        {0, 16, {0, 5, 10, 15}, 0},
        {-200, 850, {-200, 0, 200, 400, 600, 800}, 0},
        {0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
        {0.5, 0.6, {0.5, 0.52, 0.54, 0.56, 0.58, 0.6}, 2},
        {-1.5, 1.5, {-1, 0, 1}, 0},
        {5, 5, {}, 0}, // a range without height has no grid
        {10, 0, {}, 0},
        {0, std::numeric_limits<double>::infinity(), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lower) + " to " + std::to_string(c.upper));
        const ValueAxis axis = ValueAxisFor(c.lower, c.upper);
        // Stops the case when the counts differ, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(axis.ticks.size(), c.ticks.size());
        // Compared with a tolerance, because multiples of steps such as 0.2 or 0.02 have no exact
        // binary form.
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-12);
        // The number of decimals is not checked for an empty grid, as there is no label to write
        // with it.
        if (!c.ticks.empty()) {
            EXPECT_EQ(axis.decimals, c.decimals);
        }
    }
}

// The scale starts from the range and is widened at an end that a reading passes. The number of
// decimals is the largest that its ends and its grid need.
TEST(TrendAxes, ValueScaleCoversTheRangeAndEveryReadingWithOneNumberOfDecimals) {
    // Not-a-number as lowest and highest stands for a log without readings; the scale is then the
    // range itself.
    const double none = std::nan("");
    struct Case {
        const char* name;
        double lower, upper, lowest, highest;
        double bottom, top;
        int decimals;
    };
    // A reading of 27.3 over a range up to 16 moves the top to 30 and leaves the bottom at 0. A
    // reading of -3 moves the bottom to -5 and leaves the top at 16. Readings inside, up to 15.9,
    // move nothing.
    const Case cases[] = {
        {"the range alone", 0, 16, none, none, 0, 16, 0},
        {"readings inside", 0, 16, 3, 15.9, 0, 16, 0},
        // After a re-range the earlier readings keep their height: the axis widens to a round
        // value beyond them.
        {"readings above", 0, 16, 2, 27.3, 0, 30, 0},
        {"readings below", 0, 16, -3, 10, -5, 16, 0},
        // The grid's values in whole bars, the range's end in tenths: all in tenths.
        {"an end that needs decimals", 0, 12.5, none, none, 0, 12.5, 1},
        {"a small range", 0, 1, none, none, 0, 1, 1},
        {"a range without height", 5, 5, none, none, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A range of 5 to 5 comes back as it is, with bottom equal to top. Code that maps values
        // to heights must not divide by the difference without checking it.
        const ValueScale scale = ValueScaleFor(c.lower, c.upper, c.lowest, c.highest);
        EXPECT_DOUBLE_EQ(scale.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(scale.top, c.top);
        EXPECT_EQ(scale.decimals, c.decimals);
        // Grid lines must lie on the widened scale, or they would be drawn outside the plot. For a
        // range without height the grid is empty and the loop does nothing.
        for (const double tick : scale.grid.ticks) {
            EXPECT_GE(tick, scale.bottom);
            EXPECT_LE(tick, scale.top);
        }
    }
}

// The rows of a trend's picture that hold the line (red) and the range's dashed ends (blue).
struct Rows {
    // -1 means that no pixel of the line was found. Row numbers grow downwards, so a higher
    // reading has a smaller row.
    int lineTop = -1, lineBottom = -1;
    std::vector<int> rangeEnds; // top first
};
// Gives the palette roles used for the line, the range ends and the background pure colours, so
// that each can be told apart by pixel. The widget keeps this palette afterwards.
Rows rowsOf(TrendWidget& trend) {
    QPalette palette = trend.palette();
    palette.setColor(QPalette::Highlight, Qt::red);
    palette.setColor(QPalette::Mid, Qt::blue);
    palette.setColor(QPalette::Base, Qt::white);
    trend.setPalette(palette);
    const QImage image = picture(trend);
    Rows rows;
    for (int y = 0; y < image.height(); ++y) {
        int blue = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Limits instead of exact colours, so that pixels blended slightly at the edge of the
            // line still count.
            if (pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80) {
                // Rows are scanned from the top: the first hit fixes lineTop and each later one
                // moves lineBottom. A flat line thus gives its thickness, a sloping one the whole
                // height it covers.
                rows.lineTop = rows.lineTop < 0 ? y : rows.lineTop;
                rows.lineBottom = y;
            }
            blue += pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80 ? 1 : 0;
        }
        // The ends are dashed, so their rows are partly background. A quarter of the width, 60
        // pixels of 240, is enough for a dashed line, while a few stray blue pixels do not make a
        // range end.
        if (blue > image.width() / 4)
            rows.rangeEnds.push_back(y);
    }
    return rows;
}

// A reading outside the range must be drawn beyond the end of the range and not be held at it,
// where it would look like a reading exactly at the limit.
TEST(TrendWidget, DrawsEachReadingAtItsTrueHeightAgainstTheRange) {
    struct Case {
        double reading;
        bool aboveRange, belowRange;
    };
    const Case cases[] = {{5, false, false}, {25, true, false}, {-25, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        // The log is declared before the widget so that it outlives it. The widget is made on the
        // empty log and still sees the readings added later.
        TrendLog log(100);
        TrendWidget trend(log, kRead);
        trend.resize(240, 160);
        // The suffix carries its own leading space, since the label is the number followed
        // directly by it: "10" and " bar".
        trend.setScale(0, 10, QStringLiteral(" bar"), {});
        // Ten equal readings give a level line, which lies as a whole above, between or below the
        // two range ends.
        for (int i = 0; i < 10; ++i)
            log.add({kMorning + i * kRead, c.reading});
        // The readings went straight into the log, past the widget, so it has to be told before it
        // is drawn.
        trend.logChanged();
        const Rows rows = rowsOf(trend);
        ASSERT_GE(rows.lineTop, 0) << "no line drawn";
        // Both ends must be found even when the scale is widened for 25 or -25; the comparisons
        // below index both of them.
        ASSERT_EQ(rows.rangeEnds.size(), 2u);
        // Smaller rows are higher up: the lower edge of the line above the upper end means that
        // the whole line lies above the range.
        EXPECT_EQ(rows.lineBottom < rows.rangeEnds[0], c.aboveRange);
        EXPECT_EQ(rows.lineTop > rows.rangeEnds[1], c.belowRange);
        if (!c.aboveRange && !c.belowRange) {
            EXPECT_GT(rows.lineTop, rows.rangeEnds[0]);
            EXPECT_LT(rows.lineBottom, rows.rangeEnds[1]);
        }
        // The label names the end of the range, 10, also when a reading of 25 has stretched the
        // drawn scale beyond it.
        EXPECT_EQ(trend.upperLabel(), QStringLiteral("10 bar"));
    }
}

TEST(TrendWidget, LeavesReadingsTheDeviceDidNotVouchForOutOfTheLine) {
    TrendLog log(100);
    TrendWidget trend(log, kRead);
    trend.resize(240, 160);
    trend.setScale(0, 10, QString(), {});
    // The third field marks the reading as not valid. The value 5 lies inside the range, so the
    // missing line is due to the mark and not to the height.
    for (int i = 0; i < 10; ++i)
        log.add({kMorning + i * kRead, 5, false});
    trend.logChanged();
    // The hatching is not taken for the line: its red part is 0xc6, or 198, and rowsOf counts a
    // pixel as line only above 200.
    EXPECT_LT(rowsOf(trend).lineTop, 0) << "no line through readings that are not valid";
    // Their time is hatched in the colour of a fault.
    const QImage image = picture(trend);
    // Counts exact matches of the fault colour. More than 50 are asked for, so that a single mark
    // or a stray pixel does not pass as hatching.
    int faultPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            faultPixels += image.pixelColor(x, y) == QColor(0xc6, 0x28, 0x28) ? 1 : 0;
    }
    EXPECT_GT(faultPixels, 50);
}

// Only the form of the labels is checked and not the times themselves, because they follow the
// local time zone of the machine that runs the test.
TEST(TrendWidget, LabelsClockTimesWithSecondsOnlyForAShortTrend) {
    TrendLog log(100);
    TrendWidget trend(log, kRead);
    // Without a reading there is no end for the axis, so there are no labels either.
    EXPECT_TRUE(trend.timeLabels().isEmpty());
    log.add({kMorning, 1});
    // 45 s of readings give an axis of one minute, from 07:59:45 to 08:00:45 UTC. Its 10 s ticks
    // run from 07:59:50 to 08:00:40, which makes six.
    log.add({kMorning + 45s, 2});
    const QRegularExpression withSeconds(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_EQ(trend.timeLabels().size(), 6); // a minute in steps of 10 s
    for (const QString& label : trend.timeLabels())
        EXPECT_TRUE(withSeconds.match(label).hasMatch()) << label.toStdString();

    log.add({kMorning + 50min, 3});
    const QRegularExpression withoutSeconds(QStringLiteral("^\\d\\d:\\d\\d$"));
    // This axis ends exactly at 08:50 UTC, so ticks can fall on both ends and make seven. In a
    // zone whose offset is not a multiple of ten minutes there are six, hence the lower bound.
    EXPECT_GE(trend.timeLabels().size(), 6); // an hour in steps of 10 min
    for (const QString& label : trend.timeLabels())
        EXPECT_TRUE(withoutSeconds.match(label).hasMatch()) << label.toStdString();
}

// Each line has the UTC time in milliseconds, the value with a point and as many digits as it
// needs to be read back unchanged, the unit and the status. Lines end in CR LF.
TEST(TrendExport, WritesEachReadingWithItsUtcTimeItsExactValueAndTheUnit) {
    TrendLog log(10);
    log.add({kMorning + 500ms, 12.5});
    log.add({kMorning + 1s, 0.1 + 0.2}); // no rounding: it reads back as the same number
    log.add({kMorning + 1500ms, -0.000125});
    // The value and the status are independent. This reading has no number but keeps the default
    // mark, so its line has an empty value and still says "valid".
    log.add({kMorning + 2s, std::nan("")}); // no number: an empty field
    // 24 h 59 min after 08:00 is 08:59 on the next day, so the date has to change with the time.
    // 1e20 also shows that large values are written with an exponent.
    log.add({kMorning + 24h + 59min, 1e20});
    log.add({kMorning + 25h, 7.5, false}); // the device reported a failure with it
    // For the quoted unit in the check after this one, the field is put in quotes and each quote
    // inside is doubled: a,"b" becomes "a,""b""". The comma then no longer splits the field.
    EXPECT_EQ(TrendCsv(log, "m3/h"), "time,value,unit,status\r\n"
                                     "2026-03-02T08:00:00.500Z,12.5,m3/h,valid\r\n"
                                     "2026-03-02T08:00:01.000Z,0.30000000000000004,m3/h,valid\r\n"
                                     "2026-03-02T08:00:01.500Z,-0.000125,m3/h,valid\r\n"
                                     "2026-03-02T08:00:02.000Z,,m3/h,valid\r\n"
                                     "2026-03-03T08:59:00.000Z,1e+20,m3/h,valid\r\n"
                                     "2026-03-03T09:00:00.000Z,7.5,m3/h,not valid\r\n");
    // A unit that would break the line is quoted.
    EXPECT_THAT(TrendCsv(log, "a,\"b\""), HasSubstr(",12.5,\"a,\"\"b\"\"\",valid\r\n"));
}

// A successful export replaces the whole file. A failed one returns false, gives the reason as a
// message and does not create the missing folder.
TEST(TrendExport, AFileThatCannotBeWrittenGivesItsReason) {
    calden::test::TemporaryDirectory directory;
    TrendLog log(2);
    log.add({kMorning, 1});
    // Holds "old" beforehand. The comparison with the full CSV text shows that nothing of it is
    // left before or after the export.
    const std::string existing = directory.write("trend.csv", "old");
    DtmMessage reason;
    ASSERT_TRUE(ExportTrend(existing, log, "bar", &reason));
    EXPECT_EQ(calden::test::ReadFileContent(existing), TrendCsv(log, "bar"));

    EXPECT_FALSE(ExportTrend(directory.file("missing/trend.csv"), log, "bar", &reason));
    EXPECT_EQ(reason, DtmMessage("FolderMissing"));
    EXPECT_FALSE(std::filesystem::exists(directory.file("missing")));
}

// The online dialog as the user meets it: in the control, on the manual clock, its questions
// answered through the recording user services.
class ControlScene {
public:
    // The translation class is registered with the host before the control is created from the
    // host's services. The parent must be shown, because isVisible() on a label is true only when
    // all the widgets above it are visible too.
    ControlScene() {
        translations.setTranslationPath(CALDEN_SOURCE_DIR "/Translation/");
        RegisterTranslateObjClass(host.classes, translations.context());
        control = PlugInFrameControl::Create(host.services(), &parent);
        // On the screen, laid out as the user sees it: buttons are clicked where they are.
        parent.resize(1100, 700);
        control->widget()->setGeometry(parent.rect());
        parent.show();
    }

    void openProject(const std::string& tag) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->OpenProject(host.project(tag + ".pfr"), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
    }
    // Connecting takes time on the manual clock, so the device is online only after its own
    // connectTime has been advanced. Without that step every test would go on with a device still
    // connecting.
    void connect(const std::string& tag) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        control->ExecuteFunction(tag, "Connect", &ok);
        host.scheduler.advance(host.plant.find(tag)->connectTime);
        ASSERT_TRUE(control->dtm(tag)->online());
    }
    // Disconnecting takes time as well. The labels of the offline state are there once
    // kDisconnectTime has passed.
    void disconnect(const std::string& tag) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        control->ExecuteFunction(tag, "Disconnect", &ok);
        host.scheduler.advance(DeviceDtm::kDisconnectTime);
    }
    // The dialog opens as the current tab, which is where it is picked up. The reference must not
    // be used after that tab is closed; tests that close it look at the device or the tab count
    // afterwards.
    OnlineValuesDialog& showOnline(const std::string& tag) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(control->ExecuteFunction(tag, PlugInFrameControl::kOnlineDialog, &ok), S_OK);
        auto* page = qobject_cast<OnlineValuesDialog*>(tabs()->currentWidget());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // Opens the project of `tag`, connects it and opens its online dialog.
    OnlineValuesDialog& openOnline(const std::string& tag) {
        // The order matters: a device can be connected only in an open project. Connected before
        // its dialog opens, it may already have readings in the trend by then.
        openProject(tag);
        connect(tag);
        return showOnline(tag);
    }
    // Returns the flag the control sets, and false if it sets none, since the flag starts as
    // false.
    bool command(std::string_view name, const Variant& argument) {
        VARIANT_BOOL ok = VARIANT_FALSE;
        control->ExecuteCommand(name, argument, 0, &ok);
        return ok == VARIANT_TRUE;
    }
    std::string status() const {
        return control->widget()->statusBar()->currentMessage().toStdString();
    }
    QTabWidget* tabs() const { return control->widget()->dialogs(); }
    // Builds an expected text from the control's own texts, so that it has the same language and
    // the same inserted values as the text on the screen.
    std::string message(std::string_view id,
                        std::initializer_list<std::string_view> values = {}) const {
        return control->texts().message(id, values);
    }

    // Members are destroyed in reverse order: the control is released first, then the parent that
    // holds its widget, and the host whose services it uses goes last.
    test::ControlHost host;
    calden::test::TranslationSetup translations;
    QWidget parent;
    std::shared_ptr<PlugInFrameControl> control;
};

// Selects the old text first, so that the typed keys replace it. Real key events are sent because
// the dialog has to react to editing as it does for a user.
void typeInto(const QWidget& dialog, const char* field, const char* text) {
    auto* editor = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromLatin1(text));
}

// Each test gets a fresh scene with its own host, clock and devices. Tests with a table of cases
// build a further ControlScene per case, so that no case inherits the state of another.
class OnlineDialogInControl : public testing::Test, public ControlScene {};

TEST_F(OnlineDialogInControl, TrendKeepsTheLastHourOfReadingsWithTheirTimes) {
    const OnlineValuesDialog& dialog = openOnline("PT-101");
    // Ten minutes more than the log can hold, so the oldest readings must have been dropped while
    // the newest still arrive.
    host.scheduler.advance(70min);
    const TrendLog& log = dialog.trend().log();
    ASSERT_EQ(log.size(), TrendLog::CapacityFor(kRead));
    // The wall clock may be finer than a millisecond, while readings are stamped in whole
    // milliseconds, so it is rounded down before comparing.
    EXPECT_EQ(log.newest().at, std::chrono::floor<milliseconds>(host.scheduler.wallClock()));
    EXPECT_EQ(log.newest().at - log.oldest().at, 1h);
    // An even step between all neighbours shows that no reading was missed or stored twice and
    // that the order survives the wrap of the ring.
    for (std::size_t i = 1; i < log.size(); ++i)
        ASSERT_EQ(log[i].at - log[i - 1].at, kRead) << i;
}

TEST_F(OnlineDialogInControl, PauseFreezesThePictureButNotTheLog) {
    OnlineValuesDialog& dialog = openOnline("PT-101");
    host.scheduler.advance(10s);
    TrendWidget& trend = *dialog.findChild<TrendWidget*>();
    // Checks that the layout has been done. In a widget of almost no width, two pictures could be
    // equal without anything being frozen.
    ASSERT_GT(trend.width(), 300);
    const std::size_t before = trend.log().size();

    click(dialog, "pauseTrend");
    EXPECT_EQ(button(dialog, "pauseTrend")->text(), QStringLiteral("Resume"));
    const QImage frozen = picture(trend);
    // Times are kept besides the picture, because an axis that moves on would show in the labels
    // even where the line looks the same.
    const QStringList frozenTimes = trend.timeLabels();
    host.scheduler.advance(50s);
    EXPECT_TRUE(picture(trend) == frozen);
    EXPECT_EQ(trend.timeLabels(), frozenTimes);
    // shown() is what the picture is drawn from and stands still during a pause; log() goes on
    // growing, by 50 s / 500 ms = 100 readings.
    EXPECT_EQ(trend.shown().size(), before);
    EXPECT_EQ(trend.log().size(), before + 100) << "the readings go on being logged";

    // Resuming must catch up at once: the readings taken during the pause appear without waiting
    // for the next one.
    click(dialog, "pauseTrend");
    EXPECT_EQ(button(dialog, "pauseTrend")->text(), QStringLiteral("Pause"));
    EXPECT_EQ(trend.shown().size(), trend.log().size());
    EXPECT_EQ(trend.shown().newest(), trend.log().newest());
    EXPECT_FALSE(picture(trend) == frozen);
}

// The readings of an exported file: time and value of each line after the header.
std::vector<TrendSample> readBack(const std::string& file, const std::string& unit) {
    const std::string text = calden::test::ReadFileContent(file);
    std::vector<TrendSample> samples;
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "time,value,unit,status");
    // Starts behind the header's CR LF. It relies on every line, the last one included, ending in
    // CR LF.
    for (std::size_t line = text.find("\r\n") + 2; line < text.size();) {
        const std::size_t end = text.find("\r\n", line);
        const std::string row = text.substr(line, end - line);
        line = end + 2;
        // A time such as 2026-03-02T08:00:00.500Z has 24 characters. The comma follows at index 24
        // and the value begins at 25.
        const QDateTime at =
            QDateTime::fromString(QString::fromStdString(row.substr(0, 24)), Qt::ISODateWithMs);
        EXPECT_TRUE(at.isValid() && at.timeSpec() == Qt::UTC) << row;
        const std::size_t valueEnd = row.find(',', 25);
        double value = 0;
        // The number must end exactly at the comma, so an empty value or a trailing character
        // fails here.
        EXPECT_EQ(std::from_chars(row.data() + 25, row.data() + valueEnd, value).ptr,
                  row.data() + valueEnd)
            << row;
        // In a row with the value 7.5 in bar, the value starts at 25, its comma is at 28, the unit
        // takes 29 to 31 and the status starts at 28 + 1 + 3 + 1 = 33. This holds for units that
        // need no quotes.
        const std::string status = row.substr(valueEnd + 1 + unit.size() + 1);
        EXPECT_EQ(row.substr(valueEnd + 1, unit.size() + 1), unit + ",") << row;
        EXPECT_TRUE(status == "valid" || status == "not valid") << row;
        samples.push_back(
            {TrendTime(milliseconds(at.toMSecsSinceEpoch())), value, status == "valid"});
    }
    return samples;
}

TEST_F(OnlineDialogInControl, ExportWritesExactlyTheReadingsTheTrendHolds) {
    OnlineValuesDialog& dialog = openOnline("TT-201");
    host.scheduler.advance(30s);
    // Paused, the picture stands still; the file still gets every reading logged.
    click(dialog, "pauseTrend");
    host.scheduler.advance(5s);
    const std::string file = host.directory.file("trend.csv");
    // Answers are given in advance, because the file dialog is asked for and answered within the
    // click below.
    host.user.saveAnswers = {file};
    click(dialog, "exportTrend");

    ASSERT_EQ(host.user.saveDialogs.size(), 1u);
    // The name of the device is part of the proposed file name, and overwriting is asked about in
    // the file dialog, so the export itself can replace the file.
    const FileDialogRequest& request = host.user.saveDialogs[0];
    EXPECT_EQ(request.filter, "CSV files (*.csv)|*.csv||");
    EXPECT_EQ(request.defaultExtension, "csv");
    EXPECT_THAT(request.initialName, HasSubstr("TT-201"));
    EXPECT_TRUE(request.promptOverwrite);
    const TrendLog& log = dialog.trend().log();
    const std::vector<TrendSample> written = readBack(file, "degC");
    ASSERT_EQ(written.size(), log.size());
    // Makes sure the pause had an effect. If both logs were of equal size, the test could not tell
    // an export of the log from one of the picture.
    EXPECT_GT(log.size(), dialog.trend().shown().size());
    // Values are compared exactly, not within a tolerance: the written text must read back as the
    // very same number, with the same time and status.
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(written[i], log[i]) << i;
    // Success is reported in the status bar alone; no message box interrupts the user.
    EXPECT_EQ(status(), message("TrendExported", {"TT-201", file}));
    EXPECT_TRUE(host.user.messages.empty());
}

TEST_F(OnlineDialogInControl, FailedExportSaysWhyAndCancelledDoesNothing) {
    OnlineValuesDialog& dialog = openOnline("PT-101");
    host.scheduler.advance(2s);
    const std::string file = host.directory.file("missing/trend.csv");
    // Two answers for two clicks: a path in a folder that does not exist, then no path, which is
    // how a cancelled file dialog answers.
    host.user.saveAnswers = {file, std::nullopt};
    click(dialog, "exportTrend");
    // The reason is itself a message and is placed inside the outer one, so both parts appear in
    // the user's language.
    const std::string expected =
        message("TrendNotExported", {"PT-101", file, message("FolderMissing")});
    ASSERT_EQ(host.user.messages.size(), 1u);
    EXPECT_EQ(host.user.messages[0].text, expected);
    EXPECT_EQ(host.user.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(status(), expected);

    // The second dialog was asked for, but the number of messages stays at one: cancelling is not
    // reported as a failure.
    click(dialog, "exportTrend"); // the user cancels the file dialog
    EXPECT_EQ(host.user.saveDialogs.size(), 2u);
    EXPECT_EQ(host.user.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(host.directory.file("missing")));
}

TEST_F(OnlineDialogInControl, ServiceFunctionsAreOfferedOnlyWhileTheDeviceIsOnline) {
    openProject("PT-101");
    OnlineValuesDialog& dialog = showOnline("PT-101");
    // Reads all four buttons at once, so that a failure shows the whole pattern. The order is
    // start loop test, end loop test, zero trim, factory reset.
    const auto offered = [&] {
        std::vector<bool> enabled;
        for (const char* name : {"startLoopTest", "endLoopTest", "zeroTrim", "factoryReset"})
            enabled.push_back(button(dialog, name)->isEnabled());
        return enabled;
    };
    EXPECT_EQ(offered(), (std::vector<bool>{false, false, false, false}));
    // The export depends on the trend having readings and not on the connection, which is why it
    // is still enabled after the disconnection below.
    EXPECT_FALSE(button(dialog, "exportTrend")->isEnabled()) << "nothing to export yet";

    connect("PT-101");
    // One read interval, so that there is at least one reading to export. Ending a loop test stays
    // disabled because none is running.
    host.scheduler.advance(kRead);
    EXPECT_EQ(offered(), (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(button(dialog, "exportTrend")->isEnabled());

    disconnect("PT-101");
    EXPECT_EQ(offered(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(button(dialog, "exportTrend")->isEnabled()) << "the trend stays";
}

TEST_F(OnlineDialogInControl, LoopTestIsConfirmedFirstAndHoldsTheOutputUntilEnded) {
    OnlineValuesDialog& dialog = openOnline("PT-101");
    const SimulatedDevice& device = *host.plant.find("PT-101");

    // No: nothing happens.
    host.user.messageAnswers = {MessageResult::No};
    click(dialog, "startLoopTest");
    ASSERT_EQ(host.user.messages.size(), 1u);
    const MessageRequest& question = host.user.messages[0];
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::Warning);
    // 12 is the current in the field before the user has typed anything; the question names the
    // current that would be set.
    EXPECT_EQ(question.text, message("ConfirmLoopTest", {"PT-101", "12"}));
    EXPECT_THAT(question.text, HasSubstr("manual"));
    EXPECT_FALSE(device.loopTestCurrent());

    // A current a loop test cannot hold is refused under the field, without asking.
    typeInto(dialog, "loopCurrent", "30");
    click(dialog, "startLoopTest");
    EXPECT_EQ(host.user.messages.size(), 1u);
    EXPECT_EQ(labelText(dialog, "loopCurrent.reason"),
              QStringLiteral("Enter a number from 3.5 to 23."));

    typeInto(dialog, "loopCurrent", "20.5");
    // Typing alone clears the reason, before the next click. Otherwise the old complaint would
    // stand under a value that is now good.
    EXPECT_TRUE(labelText(dialog, "loopCurrent.reason").isEmpty());
    host.user.messageAnswers = {MessageResult::Yes};
    click(dialog, "startLoopTest");
    EXPECT_EQ(device.loopTestCurrent(), 20.5);
    EXPECT_EQ(status(), message("LoopTestStarted", {"PT-101"}));
    EXPECT_FALSE(button(dialog, "startLoopTest")->isEnabled());
    EXPECT_TRUE(button(dialog, "endLoopTest")->isEnabled());
    // The device holds the current at once, but the labels take it from the next read, so one
    // interval has to pass before they are checked.
    host.scheduler.advance(kRead);
    EXPECT_EQ(labelText(dialog, "outputCurrent"), QStringLiteral("20.50 mA"));
    EXPECT_EQ(labelText(dialog, "diagnostics"),
              QStringLiteral("Simulation active: the output is held"));

    // Ending gives the output back to the measurement, without a question.
    click(dialog, "endLoopTest");
    // The device has no loop test current any more, rather than one of zero.
    EXPECT_FALSE(device.loopTestCurrent());
    // Still two questions, one answered No and one Yes. Ending adds none, because it gives the
    // output back and takes nothing away.
    EXPECT_EQ(host.user.messages.size(), 2u);
    EXPECT_EQ(status(), message("LoopTestEnded", {"PT-101"}));
    EXPECT_TRUE(button(dialog, "startLoopTest")->isEnabled());
}

// A loop test must not outlive the dialog that can end it. Each case closes the dialog by another
// path, and the device must have its output back after every one.
TEST_F(OnlineDialogInControl, LoopTestEndsWhenTheDialogCloses) {
    struct Case {
        const char* name;
        std::function<void(ControlScene&)> close;
    };
    const Case cases[] = {
        {"tab closed by the user", [](ControlScene& t) { Q_EMIT t.tabs()->tabCloseRequested(0); }},
        {"closed by the host", [](ControlScene& t) { t.command("CloseActiveX", "1"); }},
        {"project closed",
         [](ControlScene& t) {
             VARIANT_BOOL ok = VARIANT_FALSE;
             t.control->CloseProject(&ok);
         }},
        {"another project opened",
         [](ControlScene& t) {
             // Opening the second project closes the first one together with its dialogs; the tab
             // count of zero below shows that none is carried over.
             VARIANT_BOOL ok = VARIANT_FALSE;
             t.control->OpenProject(t.host.project("TT-201.pfr"), &ok);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlScene t;
        OnlineValuesDialog& dialog = t.openOnline("PT-101");
        t.host.user.messageAnswers = {MessageResult::Yes};
        click(dialog, "startLoopTest");
        ASSERT_TRUE(t.host.plant.find("PT-101")->loopTestCurrent());
        // The dialog must not be touched from here on. What remains to be checked is the tab count
        // and the simulated device, which the scene still holds.
        c.close(t);
        EXPECT_EQ(t.tabs()->count(), 0);
        EXPECT_FALSE(t.host.plant.find("PT-101")->loopTestCurrent());
    }
}

TEST_F(OnlineDialogInControl, NothingStartsWhenTheDialogClosedWhileTheQuestionWasOpen) {
    OnlineValuesDialog& dialog = openOnline("PT-101");
    // The host closes the dialog while the user still reads the question.
    host.user.duringMessage = [this](const MessageRequest&) { command("CloseActiveX", "1"); };
    host.user.messageAnswers = {MessageResult::Yes};
    click(dialog, "startLoopTest");
    EXPECT_EQ(host.user.messages.size(), 1u);
    EXPECT_EQ(tabs()->count(), 0);
    EXPECT_FALSE(host.plant.find("PT-101")->loopTestCurrent())
        << "a loop test without its dialog would have nothing to end it";
}

TEST_F(OnlineDialogInControl, ZeroTrimAndResetAreConfirmedFirstAndRefusedFirstWhenProtected) {
    struct Case {
        const char* button;
        const char* question;
        const char* done;
    };
    const Case cases[] = {
        {"zeroTrim", "ConfirmZeroTrim", "ZeroTrimmed"},
        {"factoryReset", "ConfirmFactoryReset", "FactoryReset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ControlScene t;
        OnlineValuesDialog& dialog = t.openOnline("PT-101");
        SimulatedDevice& device = *t.host.plant.find("PT-101");
        // An empty date beforehand, so that a date found later can only come from the action under
        // test.
        ASSERT_TRUE(device.lastConfigured.empty());

        t.host.user.messageAnswers = {MessageResult::No};
        click(dialog, c.button);
        ASSERT_EQ(t.host.user.messages.size(), 1u);
        EXPECT_EQ(t.host.user.messages[0].text, t.message(c.question, {"PT-101"}));
        EXPECT_EQ(t.host.user.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(t.host.user.messages[0].icon, MessageIcon::Warning);
        // No is the default answer, so pressing Enter without reading leaves the device as it is.
        EXPECT_EQ(t.host.user.messages[0].defaultResult, MessageResult::No);
        EXPECT_TRUE(device.lastConfigured.empty()) << "No changes nothing";
        EXPECT_FALSE(device.diagnostics.configurationChanged);

        t.host.user.messageAnswers = {MessageResult::Yes};
        click(dialog, c.button);
        // The date the device stores is that of the manual clock.
        EXPECT_EQ(device.lastConfigured, "2026-03-02");
        EXPECT_EQ(t.status(), t.message(c.done, {"PT-101"}));

        // The switch turned on while connected: refused before anything is asked, and the
        // reason shows beside the buttons and in the status bar.
        const auto* note = dialog.findChild<QLabel*>(QStringLiteral("writeProtectionNote"));
        ASSERT_NE(note, nullptr);
        EXPECT_FALSE(note->isVisible());
        // Set on the device directly and without advancing the clock, so no refresh has told the
        // dialog. The click itself has to find out.
        device.writeProtected = true;
        // Both records are emptied, so that an unwanted question or change would show as a new
        // entry.
        device.lastConfigured.clear();
        t.host.user.messages.clear();
        click(dialog, c.button);
        EXPECT_TRUE(t.host.user.messages.empty()) << "nothing asked";
        EXPECT_TRUE(device.lastConfigured.empty());
        // Two messages in one: the refusal names the device and contains the reason. The note
        // beside the buttons has a text of its own.
        EXPECT_EQ(t.status(),
                  t.message("ServiceRefused", {"PT-101", t.message("DeviceWriteProtected")}));
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text().toStdString(), t.message("ServiceWriteProtected"));

        // Turned off again: the next click is asked and done, without connecting anew.
        device.writeProtected = false;
        t.host.user.messageAnswers = {MessageResult::Yes};
        click(dialog, c.button);
        // One question, counted from the clearing above: the refused click asked nothing and this
        // one asks again.
        EXPECT_EQ(t.host.user.messages.size(), 1u);
        EXPECT_EQ(device.lastConfigured, "2026-03-02");
        EXPECT_FALSE(note->isVisible());
    }
}

TEST_F(OnlineDialogInControl, StatusAndIdentityFollowTheDevice) {
    openProject("TT-201");
    SimulatedDevice& device = *host.plant.find("TT-201");
    // Set before connecting, so that the status read on connection already has the fault. The
    // labels are checked right after the dialog opens, without a further read.
    device.diagnostics.sensorFault = true;
    device.descriptor = "REACTOR JACKET IN";
    connect("TT-201");
    OnlineValuesDialog& dialog = showOnline("TT-201");
    const DeviceIdentity identity = device.identity();

    EXPECT_EQ(labelText(dialog, "diagnostics"), QStringLiteral("Sensor fault"));
    EXPECT_EQ(labelText(dialog, "writeProtection"), QStringLiteral("Off"));
    EXPECT_THAT(labelText(dialog, "outputCurrent").toStdString(), ::testing::EndsWith(" mA"));
    // The pairs of the list must all have one type for the loop to compile, so the literal values
    // are wrapped in std::string like the identity fields.
    for (const auto& [name, value] :
         {std::pair{"identity.Manufacturer", identity.manufacturer},
          std::pair{"identity.Model", identity.model},
          std::pair{"identity.SerialNumber", identity.serialNumber},
          std::pair{"identity.FirmwareRevision", identity.firmwareRevision},
          std::pair{"identity.DeviceTag", std::string("TT-201")},
          std::pair{"identity.Descriptor", std::string("REACTOR JACKET IN")}})
        EXPECT_EQ(labelText(dialog, name).toStdString(), value) << name;

    // Refreshed with the readings, in the language of the moment.
    device.diagnostics.sensorFault = false;
    device.diagnostics.outOfRange = true;
    device.diagnostics.configurationChanged = true;
    host.scheduler.advance(kRead);
    EXPECT_EQ(labelText(dialog, "diagnostics"),
              QStringLiteral("Measured value out of range\nConfiguration changed"));
    // The write-protection switch turned on after the connection shows as read now.
    device.writeProtected = true;
    host.scheduler.advance(kRead);
    EXPECT_EQ(labelText(dialog, "writeProtection"),
              QStringLiteral("On: the device refuses every change"));
    device.writeProtected = false;
    device.diagnostics = {};
    // The language changes while the dialog is open and connected, and the texts of the next read
    // must come in the new one.
    ASSERT_TRUE(command("SetLanguage", std::uint32_t{1031}));
    host.scheduler.advance(kRead);
    EXPECT_EQ(labelText(dialog, "diagnostics"), QStringLiteral("Keine Störung"));
    EXPECT_EQ(labelText(dialog, "writeProtection"), QStringLiteral("Aus"));

    // Offline, what the device says about itself now is not known; who it is stays.
    disconnect("TT-201");
    EXPECT_TRUE(labelText(dialog, "diagnostics").isEmpty());
    EXPECT_TRUE(labelText(dialog, "outputCurrent").isEmpty());
    EXPECT_EQ(labelText(dialog, "identity.SerialNumber").toStdString(), identity.serialNumber);
}

TEST_F(OnlineDialogInControl, TrendKeepsTheDevicesReadingsWhileItsDialogIsClosed) {
    OnlineValuesDialog& dialog = openOnline("PT-101");
    host.scheduler.advance(10min);
    // A copy and not a reference, since it is compared after this dialog has been closed.
    const TrendSample first = dialog.trend().log().oldest();

    // Closed with the tab's close button, the device still connected.
    QWidget* close = tabs()->tabBar()->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(tabs()->count(), 0);
    host.scheduler.advance(5min);

    // A new dialog with the same log: the readings belong to the device in the control. Fifteen
    // minutes fit into the hour the log holds, so the first reading must still be there.
    const TrendLog& log = showOnline("PT-101").trend().log();
    EXPECT_EQ(log.oldest(), first);
    EXPECT_EQ(log.newest().at, std::chrono::floor<milliseconds>(host.scheduler.wallClock()));
    for (std::size_t i = 1; i < log.size(); ++i)
        ASSERT_EQ(log[i].at - log[i - 1].at, kRead) << "no gap while the dialog was closed";
}

TEST_F(OnlineDialogInControl, EarlierReadingsKeepTheirValuesAfterTheRangeChanges) {
    // The device holds 0 to 28 bar; its process lies mostly above 16 bar.
    host.plant.deviceFor({"PT-101", "PressureTransmitter", 11, {{"RangeUpper", "28"}}});
    OnlineValuesDialog& dialog = openOnline("PT-101");
    host.scheduler.advance(1min);
    // Starts from the oldest reading, so the log must not be empty.
    const auto highestOf = [](const TrendLog& log) {
        double highest = log.oldest().value;
        for (std::size_t i = 0; i < log.size(); ++i)
            highest = std::max(highest, log[i].value);
        return highest;
    };
    const double highest = highestOf(dialog.trend().log());
    // Guards the test itself: without readings well above 16 nothing would lie outside the new
    // range, and the checks below would pass without showing anything.
    ASSERT_GT(highest, 20);

    // Reset to factory settings: 0 to 16 bar.
    host.user.messageAnswers = {MessageResult::Yes};
    click(dialog, "factoryReset");
    // The new range reaches the dialog with the next reading, so one interval is needed before the
    // axis is looked at.
    host.scheduler.advance(kRead);
    TrendWidget& trend = *dialog.findChild<TrendWidget*>();
    EXPECT_EQ(trend.upperLabel(), QStringLiteral("16 bar"));
    EXPECT_GE(trend.valueScale().top, highest);
    // The earlier readings are drawn above the range's new end, not flattened onto it.
    const Rows rows = rowsOf(trend);
    ASSERT_EQ(rows.rangeEnds.size(), 2u);
    // At least ten rows above the range end. A line held at the end would lie on the same rows and
    // fail, even allowing for its thickness.
    EXPECT_LT(rows.lineTop, rows.rangeEnds[0] - 10);
    // One number of decimals on the whole axis.
    for (const QString& label : trend.gridLabels())
        EXPECT_FALSE(label.contains(QLatin1Char('.'))) << label.toStdString();

    // The file holds what the device measured, as the trend does.
    const std::string file = host.directory.file("trend.csv");
    host.user.saveAnswers = {file};
    click(dialog, "exportTrend");
    // No time passes between the export and this comparison, so the file and the log must have the
    // same number of readings.
    const std::vector<TrendSample> written = readBack(file, "bar");
    ASSERT_EQ(written.size(), trend.log().size());
    double writtenHighest = written.front().value;
    for (const TrendSample& sample : written)
        writtenHighest = std::max(writtenHighest, sample.value);
    // Exactly equal, because the file keeps full precision. The comparison after it allows a
    // larger value, as a reading was added after the highest was first taken.
    EXPECT_EQ(writtenHighest, highestOf(trend.log()));
    EXPECT_GE(writtenHighest, highest);
}

TEST_F(OnlineDialogInControl, AValueTheDeviceReportsAsFailedIsShownNotValid) {
    openProject("TT-201");
    SimulatedDevice& device = *host.plant.find("TT-201");
    device.diagnostics.sensorFault = true;
    connect("TT-201");
    // The condition is already named when the connection is reported, before the dialog is opened.
    EXPECT_EQ(status(), message("ConnectedWithCondition", {"TT-201", "Sensor fault"}));
    OnlineValuesDialog& dialog = showOnline("TT-201");
    host.scheduler.advance(kRead);

    // Colour alone would not do: a symbol and words stand beside the value.
    EXPECT_TRUE(dialog.valueShownNotValid());
    EXPECT_EQ(labelText(dialog, "valueState"), QStringLiteral("Not valid (Sensor fault)"));
    // Checked while the online dialog is the current tab. Once the offline dialog is opened below,
    // nothing on this page counts as visible.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("valueStateIcon"))->isVisible());
    EXPECT_FALSE(dialog.trend().log().newest().valid);
    // The output gives the loop the current set for a failure.
    EXPECT_EQ(labelText(dialog, "outputCurrent"), QStringLiteral("21.00 mA"));

    // The offline dialog names the condition above the form.
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Opens as a second tab and becomes the current one. The online dialog stays open behind it
    // and goes on receiving readings.
    control->ExecuteFunction("TT-201", PlugInFrameControl::kOfflineDialog, &ok);
    QWidget& form = *tabs()->currentWidget();
    EXPECT_EQ(labelText(form, "conditionNote"),
              QStringLiteral("Diagnostic condition\nSensor fault"));
    EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("conditionNote"))->isVisible());

    // The sensor recovers: the value is good again, and the note goes.
    device.diagnostics.sensorFault = false;
    host.scheduler.advance(kRead);
    // Asked of the dialog and not of a label's visibility, because its tab is now in the
    // background.
    EXPECT_FALSE(dialog.valueShownNotValid());
    EXPECT_TRUE(dialog.trend().log().newest().valid);
    // The form is the current tab, so a note that is not visible has been hidden itself and not
    // merely covered.
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("conditionNote"))->isVisible());
}

// An empty status alone does not tell whether the device is offline or silent. The notAnswering
// flag separates the two, and neither may read as "in order".
TEST(DeviceStatusPanel, SaysInOrderOnlyOfADeviceThatAnswers) {
    struct Case {
        const char* name;
        std::optional<DeviceDiagnostics> diagnostics;
        bool notAnswering;
        const char* shown;
    };
    const Case cases[] = {
        {"answering, nothing to report", DeviceDiagnostics{}, false, "Everything in order"},
        {"online, no answer", std::nullopt, true, "Not answering"},
        {"offline", std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Braces and not parentheses: with parentheses this line would declare a function named
        // panel instead of creating one.
        DeviceStatusPanel panel{DtmTexts()};
        OnlineDeviceStatus status;
        status.diagnostics = c.diagnostics;
        status.notAnswering = c.notAnswering;
        panel.showStatus(status);
        EXPECT_EQ(labelText(panel, "diagnostics"), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace calden::pluginframe
