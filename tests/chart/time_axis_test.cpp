// Ticks of the time axis: at most twelve intervals, on allowed steps, with the nearest labels.
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "log/index/time_positions.h"
#include "time_ticker.h"

namespace logview::chart {
namespace {

// The axis shows each label whole, however long: it is the tick text. A plot
// drawing such a label stops caching tick labels as pictures, which for a long
// rotated label would take gigabytes; with short labels it keeps caching them.
TEST(TimeTickerTest, LongLabelsAreTickTextWhole) {
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) cyrillic += "д";
    struct Case {
        const char* name;
        std::string label;
        bool caching;
    };
    const Case cases[] = {
        {"short", "123:04:05", true},
        {"64 bytes", std::string(64, 'y'), true},
        {"65 bytes", std::string(65, 'z'), false},
        {"two-byte characters across byte 64", "x" + cyrillic, false},
        {"4 KiB", std::string(4096, '7'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto labels = std::make_shared<TimeLabels>();
        labels->push_back("0:00:00");
        labels->push_back(c.label);
        QCustomPlot plot;
        ASSERT_TRUE(plot.plottingHints().testFlag(QCP::phCacheLabels));
        TimeTicker ticker(labels, &plot);
        QVector<double> ticks;
        QVector<QString> tick_labels;
        ticker.generate(QCPRange(0, 1), QLocale::c(), 'g', 6, ticks, nullptr, &tick_labels);
        ASSERT_EQ(tick_labels.size(), 2);
        EXPECT_EQ(tick_labels[0], QStringLiteral("0:00:00"));
        EXPECT_EQ(tick_labels[1], QString::fromStdString(c.label));
        EXPECT_EQ(plot.plottingHints().testFlag(QCP::phCacheLabels), c.caching);
    }

    // Past 4 KiB only a damaged log's label, a whole file read as one cell: cut there, whole characters only.
    auto labels = std::make_shared<TimeLabels>();
    labels->push_back("0:00:00");
    labels->push_back(std::string(4095, 'x') + "дд" + std::string(1 << 20, 'y'));
    TimeTicker ticker(labels);
    QVector<double> ticks;
    QVector<QString> tick_labels;
    ticker.generate(QCPRange(0, 1), QLocale::c(), 'g', 6, ticks, nullptr, &tick_labels);
    ASSERT_EQ(tick_labels.size(), 2);
    EXPECT_EQ(tick_labels[1], QString(4095, QLatin1Char('x')) + QStringLiteral("…"));
}

// The views the chart opens with for logs of several lengths, and a zoom into a few positions.
struct TickCase {
    const char* name;
    std::size_t positions;
    double lower;
    double upper;
};

class TimeTickerTest : public ::testing::TestWithParam<TickCase> {};

bool is_allowed_step(double step) {
    const double decade = std::pow(10.0, std::floor(std::log10(step)));
    for (double mantissa : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::abs(step - mantissa * decade) < 1e-9 * step) return true;
    return false;
}

TEST_P(TimeTickerTest, AtMostTwelveIntervalsOnAllowedStepsWithNearestLabels) {
    const TickCase& c = GetParam();
    auto labels = std::make_shared<TimeLabels>();
    for (std::size_t p = 0; p < c.positions; ++p) labels->push_back("p" + std::to_string(p));
    TimeTicker ticker(labels);

    QVector<double> ticks, sub_ticks;
    QVector<QString> tick_labels;
    ticker.generate(QCPRange(c.lower, c.upper), QLocale::c(), 'g', 6, ticks, &sub_ticks, &tick_labels);
    const double step = major_tick_step(c.lower, c.upper);

    EXPECT_TRUE(is_allowed_step(step)) << step;
    EXPECT_GE(step, 1.0);
    const auto intervals = [&](double s) { return std::ceil(c.upper / s - 1e-9) - std::floor(c.lower / s + 1e-9); };
    EXPECT_LE(intervals(step), 12) << "step " << step;
    // The smallest such step: the allowed step below it would need more than 12 intervals.
    if (step > 1.0) {
        const bool mantissa_2_5 = std::abs(step / std::pow(10.0, std::floor(std::log10(step))) - 2.5) < 1e-9;
        EXPECT_GT(intervals(step * (mantissa_2_5 ? 0.8 : 0.5)), 12);
    }
    ASSERT_FALSE(ticks.empty());
    EXPECT_LE(ticks.size(), 13);
    EXPECT_EQ(major_tick_count(c.lower, c.upper), ticks.size());
    for (double tick : ticks) EXPECT_NEAR(tick / step, std::round(tick / step), 1e-9);
    // Minor ticks only midway between majors, one per interval.
    ASSERT_FALSE(sub_ticks.empty());
    for (double sub : sub_ticks) EXPECT_NEAR(sub / step - 0.5, std::round(sub / step - 0.5), 1e-9) << sub;
    EXPECT_LE(std::abs(sub_ticks.size() - ticks.size()), 1);

    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double tick = ticks[i];
        const bool inside = tick >= 0 && tick <= static_cast<double>(c.positions - 1);
        const QString expected = inside ? QStringLiteral("p%1").arg(std::llround(tick)) : QString();
        EXPECT_EQ(tick_labels[i], expected) << "tick " << tick;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeTickerTest,
                         ::testing::Values(TickCase{"two_positions", 2, -0.05, 1.05},
                                           TickCase{"thirteen_positions", 13, -0.6, 12.6},
                                           TickCase{"hundred_positions", 100, -4.95, 103.95},
                                           TickCase{"an_hour", 3601, -180, 3780},
                                           TickCase{"a_million", 1'000'000, -5e4, 1.05e6},
                                           TickCase{"zoomed_between_positions", 1000, 500.2, 503.7}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace logview::chart
