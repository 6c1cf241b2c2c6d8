/*
 * Lets the command line set parts of a column plan and reads a log through the resulting plan.
 * take_plan_option fills a PlanChoice while the arguments are parsed; read_through_plan later
 * hands it to the plan search for each file and either returns the log read or leaves the file to
 * the usual reader.
 */
#include "plan_options.h"

#include <ostream>
#include <string>

#include "log/util/load_failure.h"

namespace logview::report {

const std::string_view plan_usage_text =
    "  Журнал другого тестера (без elapsed_hms или current_A) читается по найденному плану\n"
    "  столбцов (он печатается в stderr); части плана задают имена столбцов целиком:\n"
    "  --time ИМЯ  --time-unit s|min|h|ms|epoch|date|hms|dhms\n"
    "  --current ИМЯ  --current-unit A|mA|uA  --current-sign charge|discharge|state:ИМЯ\n"
    "  --temperature ИМЯ  --voltage ИМЯ  --voltage-unit V|mV\n";

std::optional<bool> take_plan_option(std::span<const std::string_view> arguments, std::size_t& i, PlanChoice& choice) {
    const std::pair<std::string_view, std::optional<std::string>*> options[] = {
        {"--time", &choice.time},
        {"--time-unit", &choice.time_unit},
        {"--current", &choice.current},
        {"--current-unit", &choice.current_unit},
        {"--current-sign", &choice.current_sign},
        {"--temperature", &choice.temperature},
        {"--voltage", &choice.voltage},
        {"--voltage-unit", &choice.voltage_unit},
    };
    for (const auto& [option, value] : options) {
        if (arguments[i] != option) continue;
        // Tested before `++i`, so the value read below always exists. A second --time is refused
        // rather than replacing the first.
        if (value->has_value() || i + 1 == arguments.size()) return false;
        *value = std::string(arguments[++i]);
        // `i` now stands on the value, and the caller's own loop step moves past it.
        return true;
    }
    return std::nullopt;
}

std::optional<PlannedLog> read_through_plan(const std::filesystem::path& file, const PlanChoice& choice,
                                            std::ostream& err) {
    const PlanSearch search = find_column_plan(file, choice);
    if (search.outcome == PlanSearch::Outcome::native || search.outcome == PlanSearch::Outcome::none)
        return std::nullopt;
    // Thrown as a LoadFailure so that callers report it like a log that cannot be read.
    if (search.outcome == PlanSearch::Outcome::refused)
        throw LoadFailure::in_file(FailureKind::parse, file.string(), 0, "план столбцов: " + search.refusal);
    // The plan is told only after the read, which supplies the number of rows left out.
    PlannedLog log = read_log_by_plan(file, search.plan, {});
    for (const std::string& line : describe_plan(log.plan, log.rows_left_out)) err << "План столбцов: " << line << '\n';
    return log;
}

}  // namespace logview::report
