// The phase analysis in the window: the line on the rows in view under the
// chart's toolbar, and the phases window.
#include "app/app.h"

#include "chart/log_chart.h"
#include "chart/tool_icons.h"
#include "log/text/analysis_report.h"
#include "log_document.h"
#include "link_label.h"
#include "log_follower.h"
#include "look.h"
#include "phases_window.h"
#include "item_breaks.h"
#include "qt_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <exception>
#include <new>

namespace logview {

// Needs stats_frame_ to exist, as it is the label's parent, and must run before
// show_gap_warning(), which uses label_gaps_ without a check. The label joins the column with
// stretch 0, so the spare height stays with the labels above it.
void App::build_gap_label(QBoxLayout& column) {
    auto* label = new LinkLabel(stats_frame_);
    label->setObjectName("label_gaps");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(look::arial(9));
    label->setMargin(look::stats_text_margin);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(look::gap_warning_color));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("Сводка считает ток и во время разрывов; щелчок — отчёт о качестве журнала"));
    // Ignored across: a long warning wraps and grows downwards instead of widening the pane.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->hide();  // until a log with gaps
    QObject::connect(label, &LinkLabel::left_pressed, label, [this] { show_phases(); });
    column.addWidget(label, 0);
    label_gaps_ = label;
}

// Shows and clears alike: with no document, no analysis or nothing to warn of, the text is empty
// and the label hides, so a warning from an earlier state cannot stay behind.
void App::show_gap_warning() {
    const QString text =
        document_ && document_->analysis() ? qt_text(gap_summary_warning(document_->analysis()->quality)) : QString();
    label_gaps_->setText(text);
    label_gaps_->setVisible(!text.isEmpty());
}

// Works from the document's gap rows, not from the analysis, so it can answer even where the
// analysis failed. Without a charted document the text is empty.
QString App::gap_warning_of(std::size_t first, std::size_t end) const {
    if (!document_ || !document_->charted()) return {};
    return qt_text(gap_stretch_warning(document_->gap_rows().between(first, end)));
}

// Expects the document, toolbar, chart and range line to be in place, as it uses them unchecked.
// An exception from the analysis is turned into text here, so the chart stays usable without its
// phases.
void App::analyse_shown_log() {
    QAction* phases = toolbar_->add_tool(
        {.text = QStringLiteral("Фазы"), .tooltip = QStringLiteral("Фазы заряда и разряда, циклы и качество журнала"),
         .icon = chart::tool_icon(chart::ToolIcon::phases)});
    phases->setObjectName("phases_action");  // for tests, which look the tool up
    QObject::connect(phases, &QAction::triggered, toolbar_, [this] { show_phases(); });
    add_compare_tool();
    QObject::connect(canvas_widget_, &chart::LogChart::visible_range_changed, range_line_,
                     [this] { update_range_line(); });
    range_line_->show();

    // The chart is shown and the load has succeeded: a failure here is the analysis's own.
    QString failure;
    try {
        // Inside the try, so that an exception from the hook is reported in the same way as one
        // from the analysis.
        run_hook(ViewStep::analysis);
        document_->analyse();
        quality_warning_ = qt_text(quality_warning(document_->analysis()->quality));
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and show
        // the library's own wording.
        failure = QStringLiteral("не хватает памяти");
    } catch (const std::exception& raised) {
        failure = QString::fromUtf8(raised.what());
    } catch (...) {
        failure = QStringLiteral("неизвестный сбой");
    }
    const QString shown_name = QFileInfo(log_name_).fileName();
    if (!failure.isEmpty()) {
        // Dropped before show_gap_warning() and show_phases() look at it, so that neither takes up
        // an analysis that failed part way.
        document_->forget_analysis();
        quality_warning_ = QStringLiteral("⚠ фазы не найдены: ") + failure;
        phases->setEnabled(false);
        phases->setToolTip(QStringLiteral("Фазы не найдены: ") + failure);
        // The window may have been opened earlier and still hold other results; it is told of the
        // failure too, not just the toolbar.
        if (phases_window_) phases_window_->show_failure(failure, shown_name);
    } else if (phases_window_) {
        phases_window_->show_analysis(*document_->analysis(), shown_name, log_header(),
                                      skipped_rows_text(false));
    }
    // Last, since these lines are built from what was set above: the range line takes in
    // quality_warning_, be it a quality remark or the failure.
    show_gap_warning();
    update_range_line();
    update_stretch_line();
}

// The result is a reference, so the case without a document needs an object that outlives the
// call: the static empty optional.
const std::optional<LogAnalysis>& App::analysis() const noexcept {
    static const std::optional<LogAnalysis> none;
    return document_ ? document_->analysis() : none;
}

// Repeats just the analysis and what is drawn from it; the tool and the connections of
// analyse_shown_log() must not be made twice. The range line is left alone here: the follower has
// a callback of its own for it.
void App::reanalyse() {
    if (!document_) return;
    document_->analyse();
    quality_warning_ = qt_text(quality_warning(document_->analysis()->quality));
    show_gap_warning();
    if (phases_window_)
        phases_window_->show_analysis(*document_->analysis(), QFileInfo(log_name_).fileName(), log_header(),
                                      skipped_rows_text(false));
}


// Columns elapsed_hms and current_A give "elapsed_hms,current_A"; without a table the result is
// empty.
QString App::log_header() const {
    QStringList names;
    if (document_ && document_->table())
        for (const std::string& name : document_->table()->column_names()) names << qt_text(name);
    return names.join(QLatin1Char(','));
}

void App::update_range_line() {
    if (!canvas_widget_) return;
    std::vector<RangeStatistics> ranges;
    const std::vector<RowRange> visible = canvas_widget_->visible_rows();
    for (const RowRange& rows : visible) {
        ranges.push_back(canvas_widget_->range_statistics(rows.first, rows.end));
        // On the time axis the duration is the axis's, from the first row's time to the last's.
        if (const std::optional<double> seconds = canvas_widget_->axis_seconds(rows)) ranges.back().duration_s = *seconds;
    }
    // Each part is passed through breaking_between_items() by itself, then joined with ordinary
    // spaces around a no-break one: a wide gap at which the line may still wrap.
    QString text = breaking_between_items(qt_text(visible_range_line(ranges, canvas_widget_->energy_of(visible))));
    if (canvas_widget_->charge_counts_a_second_a_row()) text += QStringLiteral(" (заряд: 1\u00A0с на\u00A0строку)");
    // Summed over the ranges in view, so that there is one warning for them all: ranges with 2 and
    // 3 gaps are reported as 5.
    GapFigures gaps;
    if (document_ && document_->charted())
        for (const RowRange& rows : visible) {
            const GapFigures part = document_->gap_rows().between(rows.first, rows.end);
            gaps.gaps += part.gaps, gaps.seconds += part.seconds, gaps.ah_in += part.ah_in, gaps.ah_out += part.ah_out;
        }
    if (const std::string warning = gap_stretch_warning(gaps); !warning.empty())
        text += QStringLiteral(" \u00A0 ") + breaking_between_items(qt_text(warning));
    if (!quality_warning_.isEmpty()) text += QStringLiteral(" \u00A0 ") + breaking_between_items(quality_warning_);
    if (const QString skipped = skipped_rows_text(); !skipped.isEmpty())
        text += QStringLiteral(" \u00A0 ") + breaking_between_items(skipped);
    range_line_->setText(text);
    range_line_->setToolTip(text);
}

QString App::skipped_rows_text(bool with_title) const {
    if (skipped_lines_.empty()) return {};
    // The first few lines by number: a log may hold thousands.
    constexpr std::size_t named = 3;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(named, skipped_lines_.size()); ++i)
        lines << QString::number(skipped_lines_[i]);
    if (skipped_lines_.size() > named) lines << QStringLiteral("…");
    return (with_title ? QStringLiteral("Пропущено строк: %1 (%2 %3)") : QStringLiteral("%1 (%2 %3)"))
        .arg(skipped_lines_.size())
        .arg(skipped_lines_.size() == 1 ? QStringLiteral("строка") : QStringLiteral("строки"))
        .arg(lines.join(QStringLiteral(", ")));
}

void App::show_phases() {
    // Comes before the analysis is read, as the follower can call reanalyse() and so replace it.
    if (follower_) follower_->refresh_phases();  // rows appended since the last analysis
    const std::optional<LogAnalysis>& analysis = this->analysis();
    if (!analysis) return;
    // Made and filled on first use, then kept: later results reach it through analyse_shown_log()
    // and reanalyse().
    if (!phases_window_) {
        phases_window_ = new PhasesWindow(desktop_, last_folder_, root_);
        QObject::connect(phases_window_, &PhasesWindow::phase_chosen, phases_window_,
                         [this](std::size_t first, std::size_t last) {
                             // The chart is looked up when a phase is chosen, not when the window
                             // is made, so the current one is used, if there is one.
                             if (canvas_widget_) canvas_widget_->show_rows(first, last);
                         });
        QObject::connect(phases_window_, &PhasesWindow::cycles_to_compare, phases_window_,
                         [this](const std::vector<std::size_t>& cycles) { compare_cycles(cycles); });
        phases_window_->show_analysis(*analysis, QFileInfo(log_name_).fileName(), log_header(),
                                      skipped_rows_text(false));
    }
    // show() alone would leave a window that is already open behind the others.
    phases_window_->show();
    phases_window_->raise();
    phases_window_->activateWindow();
}

}  // namespace logview
