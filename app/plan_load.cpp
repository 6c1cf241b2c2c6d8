// Logs of other testers: a header without the design's names is read through
// a column plan, found, remembered for such headers, or settled in the
// "Столбцы журнала" dialog; the line under the chart names it.
#include "app/app.h"

#include "app/desktop.h"
#include "app/read_ahead.h"
#include "log/read/load_checks.h"
#include "log/read/log_reader.h"
#include "log/util/load_failure.h"
#include "log_follower.h"
#include "progress_bar_shown.h"
#include "qt_text.h"
#include "remembered_plans.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <utility>

namespace logview {
namespace {

// The design's required names the header lacks: what the missing-columns box names.
std::vector<std::string> missing_from(const std::vector<std::string>& names) {
    std::vector<std::string> missing;
    // Names are compared exactly, and those missing come out in the order of required_columns, not
    // the header's.
    for (const std::string_view name : required_columns)
        if (std::find(names.begin(), names.end(), name) == names.end()) missing.emplace_back(name);
    return missing;
}

const QString follow_unavailable =
    QStringLiteral("Журнал прочитан по плану столбцов: следить за таким файлом пока нельзя");

}  // namespace

// Tries the cheapest way first: the table read ahead, then read_log when the search finds no plan
// to use, then a plan settled by the choice asked for, the remembered one or the dialog. An empty
// result means the dialog was declined and the error box has already been shown; a choice the
// search refuses throws LoadFailure instead.
std::optional<LogTable> App::read_for_window(const std::filesystem::path& path, RowPlaces& places,
                                             SkipBadRows* skip) {
    const auto progress = [this](double percent) {
        set_progress(percent);
        process_idle_work();
    };
    // Cleared before anything can fail, so that show_plan_use can't take the plan of an earlier
    // load for this one.
    loaded_plan_.reset();
    // Taken out, not just read: the choice counts for a single load, even if this one throws.
    const std::optional<PlanChoice> asked = std::exchange(next_plan_choice_, std::nullopt);
    // The read-ahead leaves the member whether or not it fits, so it serves one load at most. One
    // that doesn't fit is destroyed at the end of this statement, and its destructor waits for the
    // reading thread. take() comes back empty if no thread started or the file needs a plan; the
    // load then goes on below.
    if (const std::unique_ptr<ReadAhead> ahead = std::move(read_ahead_); ahead && !skip && !asked && ahead->path() == path)
        if (std::optional<LogTable> table = ahead->take(places, progress)) return table;
    const PlanSearch found = find_column_plan(path, asked.value_or(PlanChoice{}));
    if (found.outcome == PlanSearch::Outcome::native || found.outcome == PlanSearch::Outcome::none)
        return skip ? read_log(path, progress, places, *skip) : read_log(path, progress, places);

    PlanUse use{.plan = found.plan, .choice = asked.value_or(PlanChoice{}), .path = path};
    std::optional<PlanSearch> settled;
    if (asked) {
        if (found.outcome == PlanSearch::Outcome::planned) settled = found;
    } else if (const std::optional<PlanChoice> kept = remembered_plan(found.plan.header_text)) {
        // The header matches, but the kept choice is still tried on this file. If it gives no
        // plan, settled stays empty and the dialog opens with use.choice as it was, not with the
        // kept choice.
        PlanSearch again = find_column_plan(path, *kept);
        if (again.outcome == PlanSearch::Outcome::planned) {
            settled = std::move(again);
            use.choice = *kept;
            use.remembered = true;
        }
    }
    if (!settled) {
        const std::optional<ColumnPlanAnswer> answer = desktop_.ask_column_plan(root_, path, found, use.choice);
        if (!answer) {
            desktop_.show_error(root_, QStringLiteral("❌ Ошибка"),
                                qt_text(missing_columns_message(missing_from(found.plan.names))));
            return std::nullopt;
        }
        PlanSearch chosen = find_column_plan(path, answer->choice);
        // Checked before remember_plan below, so a refused choice is never stored for later logs.
        if (chosen.outcome != PlanSearch::Outcome::planned)
            throw LoadFailure::in_file(FailureKind::parse, path.string(), 0, "план столбцов: " + chosen.refusal);
        if (answer->remember) remember_plan(found.plan.header_text, answer->choice);
        settled = std::move(chosen);
        use.choice = answer->choice;
        use.remembered = answer->remember;
    }
    PlannedLog log = read_log_by_plan(path, settled->plan, progress, &places);
    // The plan the reader hands back replaces the one from the search, so the line under the chart
    // describes the read as it was done.
    use.plan = std::move(log.plan);
    use.rows_left_out = log.rows_left_out;
    // Set only once the read has succeeded: an exception on the way leaves loaded_plan_ empty.
    loaded_plan_ = std::move(use);
    return std::move(log.table);
}

void App::make_plan_line() {
    plan_line_ = new QLabel(plot_frame_);
    plan_line_->setObjectName("plan_line");
    plan_line_->setTextFormat(Qt::RichText);
    plan_line_->setWordWrap(true);
    // The width of the text is ignored, so a long plan wraps within the frame instead of widening
    // the window.
    plan_line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    plan_line_->hide();
    QObject::connect(plan_line_, &QLabel::linkActivated, plan_line_, [this] { change_column_plan(); });
}

// Moves the plan from the load to the chart: loaded_plan_ is emptied, and shown_plan_ is what
// change_column_plan later works on. A log read without a plan clears shown_plan_ and hides the
// line.
void App::show_plan_use() {
    shown_plan_ = std::exchange(loaded_plan_, std::nullopt);
    if (!shown_plan_) {
        plan_line_->hide();
        return;
    }
    QStringList parts;
    const std::vector<std::string> lines = describe_plan(shown_plan_->plan, shown_plan_->rows_left_out);
    // The first line of the description is left out. The rest is escaped because the label shows
    // rich text: a column named "I<max" would otherwise be taken for markup.
    for (std::size_t i = 1; i < lines.size(); ++i) parts << qt_text(lines[i]).toHtmlEscaped();
    const QString source = shown_plan_->remembered ? QStringLiteral("Столбцы по запомненному плану")
                                                   : QStringLiteral("Столбцы по плану");
    plan_line_->setText(source + " (строка заголовка " + QString::number(shown_plan_->plan.header_line) +
                        "): " + parts.join("; ") + " — <a href=\"change\">изменить…</a>");
    plan_line_->show();
    // A tester's log has only its time: it opens on the time axis.
    if (canvas_widget_ && canvas_widget_->time_axis_available() && !canvas_widget_->time_axis_on())
        canvas_widget_->set_time_axis(true);
    if (QAction* follow = follower_->follow_action()) {
        follow->setEnabled(false);
        follow->setToolTip(follow_unavailable);
    }
}

void App::change_column_plan() {
    if (!shown_plan_ || loading_) return;
    // A copy, because show_plan_use replaces shown_plan_ while the path and header are still
    // needed here.
    const PlanUse use = *shown_plan_;
    std::optional<ColumnPlanAnswer> answer;
    try {
        // The file is searched again with the choice in use, so the dialog starts from the present
        // plan; a file that can't be read any more ends here, with the chart left as it is.
        answer = desktop_.ask_column_plan(root_, use.path, find_column_plan(use.path, use.choice), use.choice);
    } catch (const LoadFailure& failure) {
        desktop_.show_error(root_, QStringLiteral("❌ Ошибка"), qt_text(load_failure_text(failure)));
        return;
    }
    if (!answer) return;
    if (answer->remember) remember_plan(use.plan.header_text, answer->choice);
    // Must be set before load_log: read_for_window takes it from here, and it goes before any
    // remembered plan.
    next_plan_choice_ = answer->choice;
    load_log(use.path);
}

// Replacing a read-ahead not yet used waits for its thread to end.
void App::set_read_ahead(std::unique_ptr<ReadAhead> ahead) { read_ahead_ = std::move(ahead); }

}  // namespace logview
