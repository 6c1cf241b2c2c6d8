/*
 * Chooses which columns of a sampled log hold the current, time, temperature and voltage, and the
 * unit, form and sign they are read with. make_plan runs a PlanMaker, which classifies the names
 * once, copies the sample's layout into the result and lets choose fill in the rest. A name's kind
 * proposes a column, and the sampled values then confirm it or decide its form. A part set in
 * PlanChoice replaces the guess, but the current and the time must still read as such in half of
 * the rows. A step that cannot go on throws Refused, which make turns into an outcome with a
 * message.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "csv/missing_markers.h"
#include "plan/column_names.h"
#include "plan/plan_sample.h"
#include "plan/time_text.h"
#include "read/decimal_number.h"

namespace logview {
namespace {

// Carries the message for the user from any depth of the choosing steps up to make, the one place
// that catches it.
struct Refused {
    std::string why;
};

class PlanMaker {
public:
    PlanMaker(const PlanSample& sample, const PlanChoice& choice) : sample_(sample), choice_(choice) {
        for (const std::string& name : sample.plan.names) kinds_.push_back(name_kind(name));
    }

    PlanSearch make() {
        PlanSearch search;
        // The layout goes in first and choose fills in the columns in place, so after a refusal
        // the plan holds whatever was set before the throw.
        search.plan = sample_.plan;
        try {
            if (!choose(search.plan)) return search;  // no current or no time: read as always
            search.outcome = PlanSearch::Outcome::planned;
        } catch (const Refused& refused) {
            search.outcome = PlanSearch::Outcome::refused;
            search.refusal = refused.why;
        }
        return search;
    }

private:
    const std::vector<std::string>& names() const { return sample_.plan.names; }

    PlanColumn column_at(std::size_t i) const { return {i, names()[i]}; }

    // The column a user named, by its whole name.
    PlanColumn named(const std::string& name) const {
        // The comparison is exact, with no folding of case or blanks. When two columns share a
        // name, the first is taken.
        for (std::size_t i = 0; i < names().size(); ++i)
            if (names()[i] == name) return column_at(i);
        throw Refused{"в строке заголовка нет столбца '" + name + "'"};
    }

    std::optional<PlanColumn> first_of(NameKind kind) const {
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == kind) return column_at(i);
        return std::nullopt;
    }

    // The sample's values of a column that are not missing, and how many rows it has.
    std::vector<std::string_view> values(std::size_t column) const {
        std::vector<std::string_view> out;
        // A row too short to reach the column counts as missing there, so rows of uneven length
        // need no padding.
        for (const auto& row : sample_.rows)
            if (column < row.size() && !is_missing_marker(row[column])) out.emplace_back(row[column]);
        return out;
    }
    std::size_t rows() const { return sample_.rows.size(); }

    template <class Reads>
    std::size_t count_read(std::size_t column, const Reads& reads) const {
        std::size_t n = 0;
        for (const std::string_view value : values(column)) n += reads(value) ? std::size_t{1} : std::size_t{0};
        return n;
    }
    bool is_number(std::string_view value) const {
        // parse_decimal answers NaN for text that is no number. The decimal point comes from the
        // header's dialect, so 1,5 is judged as the log writes it.
        return !std::isnan(parse_decimal(value, sample_.plan.decimal_point));
    }
    // A column whose values mostly read as date-times, whatever its name.
    bool holds_dates(std::size_t column) const {
        const std::size_t n = count_read(column, [](std::string_view v) { return read_date_text(v).has_value(); });
        // The share is taken of all sampled rows, missing values included: of 400 rows, 200 dates
        // are enough and 199 are not. Without n > 0 an empty sample would pass as 0 >= 0.
        return n > 0 && 2 * n >= rows();
    }

    // Missing values count against the column, since the share is of all rows: of 9 rows, 5
    // readable ones pass (10 >= 9) and 4 are refused (8 < 9). With no rows there is nothing to
    // judge, and the column passes.
    void refuse_unless_half(const PlanColumn& column, std::size_t numbers, const char* what) const {
        if (rows() > 0 && 2 * numbers < rows())
            throw Refused{"столбец '" + column.name + "' не читается как " + what + ": в " +
                          std::to_string(rows() - numbers) + " строках из " + std::to_string(rows()) +
                          " первых не число"};
    }

    bool choose(ColumnPlan& plan) {
        // The current.
        std::optional<PlanColumn> current = choice_.current ? named(*choice_.current) : first_of(NameKind::current);
        std::optional<PlanColumn> time = choice_.time ? std::optional(named(*choice_.time)) : std::nullopt;
        if (!time) {
            // The order of the kinds is the order of preference, whatever the order of the
            // columns: a step time is taken when the header has none of the other four kinds.
            for (const NameKind kind : {NameKind::test_time, NameKind::millis, NameKind::date_time,
                                        NameKind::bare_time, NameKind::step_time})
                if (!time) time = first_of(kind);
        }
        if (!current || !time) {
            // With nothing chosen by the user, a log without these columns is no error, and make
            // returns with the outcome it started from. Once the user has chosen any part, the
            // same lack is refused with a message; when both columns are lacking, it names the
            // current.
            if (choice_.empty()) return false;
            throw Refused{!current ? "не найден столбец тока" : "не найден столбец времени"};
        }
        plan.current.column = *current;
        choose_current_unit(plan.current);
        refuse_unless_half(*current, count_read(current->index, [&](std::string_view v) { return is_number(v); }),
                           "ток");
        plan.time.column = *time;
        choose_time_form(plan.time);
        choose_temperature(plan);
        choose_voltage(plan);
        choose_sign(plan.current);
        // One column for one quantity.
        std::vector<std::size_t> used{plan.current.column.index, plan.time.column.index};
        if (plan.temperature) used.push_back(plan.temperature->column.index);
        if (plan.voltage) used.push_back(plan.voltage->column.index);
        if (plan.current.state) used.push_back(plan.current.state->index);
        // There are at most five indexes, so comparing the pairs is cheap. This catches, for
        // example, a user naming the current's column as the voltage too.
        for (std::size_t i = 0; i < used.size(); ++i)
            for (std::size_t j = i + 1; j < used.size(); ++j)
                if (used[i] == used[j]) throw Refused{"столбец '" + names()[used[i]] + "' выбран дважды"};
        return true;
    }

    void choose_current_unit(CurrentPlan& current) const {
        std::string unit = choice_.current_unit ? folded(*choice_.current_unit) : split_name(current.column.name).unit;
        // A name without a unit is read as amperes. A unit given by the user replaces the one in
        // the name and goes through the same comparison.
        if (unit.empty() || unit == "a") {
            current.unit = "A";
            current.amperes_per_unit = 1;
        } else if (unit == "ma") {
            current.unit = "mA";
            current.amperes_per_unit = 1e-3;
        } else if (unit == "ua" || unit == "\xC2\xB5" "a" || unit == "\xCE\xBC" "a") {
            // The prefix may be a plain u, the micro sign U+00B5 or the Greek letter U+03BC. The
            // literals are split before the a because it is a hex digit and would otherwise join
            // the escape.
            current.unit = "uA";
            current.amperes_per_unit = 1e-6;
        } else {
            throw Refused{"единица тока '" + unit + "' не известна (A, mA, uA)"};
        }
    }

    // Counts how many sampled values read in each form, settles the form from the user's unit or
    // from those counts, and finally tests the count that belongs to the chosen form.
    void choose_time_form(TimePlan& time) const {
        const std::size_t c = time.column.index;
        const NameKind kind = kinds_[c];
        const std::size_t numbers = count_read(c, [&](std::string_view v) { return is_number(v); });
        const std::size_t hms = count_read(c, [](std::string_view v) { return hms_milliseconds(v).has_value(); });
        const std::size_t dhms = count_read(c, [](std::string_view v) { return dhms_milliseconds(v).has_value(); });
        const std::size_t dates = count_read(c, [](std::string_view v) { return read_date_text(v).has_value(); });
        // Number is the starting form, and another one replaces it on a strictly greater count. A
        // tie therefore keeps the earlier form, in the order number, hms, dhms, date-time.
        std::size_t read = numbers;
        time.form = TimeForm::number;
        if (choice_.time_unit) {
            const std::string unit = folded(*choice_.time_unit);
            // read must change together with the form, because the half test at the end uses it.
            // The epoch and the named units are numbers and keep the count of numbers.
            if (unit == "hms") time.form = TimeForm::hms, read = hms;
            else if (unit == "dhms") time.form = TimeForm::dhms, read = dhms;
            else if (unit == "date") time.form = TimeForm::date_time, read = dates;
            else if (unit == "epoch") time.unit = "epoch", time.ms_per_unit = 1000;
            else if (const auto named_unit = time_unit(unit)) time.unit = named_unit->name, time.ms_per_unit = named_unit->ms_per_unit;
            else throw Refused{"единица времени '" + *choice_.time_unit + "' не известна (s, min, h, ms, epoch, date, hms, dhms)"};
        } else {
            // The values decide the form, whatever the name says.
            for (const auto& [form, count] : {std::pair{TimeForm::hms, hms}, {TimeForm::dhms, dhms},
                                              {TimeForm::date_time, dates}})
                if (count > read) time.form = form, read = count;
            if (time.form == TimeForm::number) choose_number_unit(time, kind);
        }
        if (time.form == TimeForm::date_time) {
            // A first part above 12 cannot be a month, so a single such date settles the order for
            // the whole column. Without one, day_first is left as it was.
            for (const std::string_view v : values(c))
                if (const auto date = read_date_text(v); date && date->first > 12) time.day_first = true;
        }
        if (time.form != TimeForm::number) time.unit.clear();
        refuse_unless_half(time.column, read, "время");
    }

    // Tries the sources of a unit from the surest to the weakest: a millisecond column, the unit
    // in the name, a date-time name holding numbers (epoch seconds), and at last seconds, noted in
    // assumed and checked against a date column if there is one.
    void choose_number_unit(TimePlan& time, NameKind kind) const {
        const NameParts parts = split_name(time.column.name);
        if (kind == NameKind::millis) {
            time.unit = "ms", time.ms_per_unit = 1;
            return;
        }
        if (parts.has_unit) {
            // A unit in the name that time_unit does not know is not refused; the steps below go
            // on as if none were named.
            if (const auto unit = time_unit(parts.unit)) {
                time.unit = unit->name, time.ms_per_unit = unit->ms_per_unit;
                return;
            }
        }
        if (kind == NameKind::date_time) {
            time.unit = "epoch", time.ms_per_unit = 1000;
            return;
        }
        time.unit = "s", time.ms_per_unit = 1000;
        time.assumed = "секунды: единица не названа";
        // A column of date-times tells the unit: the one under which both spans agree.
        for (std::size_t d = 0; d < names().size(); ++d) {
            if (d == time.column.index || !holds_dates(d)) continue;
            std::optional<std::pair<double, double>> first, last;  // (number, date ms)
            for (const auto& row : sample_.rows) {
                if (time.column.index >= row.size() || d >= row.size()) continue;
                const double number = parse_decimal(row[time.column.index], sample_.plan.decimal_point);
                const auto date = read_date_text(row[d]);
                if (std::isnan(number) || !date) continue;
                // A row counts when both its number and its date can be read, so the two spans run
                // between the same two rows.
                const std::pair pair{number, date->milliseconds_as_month_first};
                if (!first) first = pair;
                last = pair;
            }
            if (!first) continue;
            const double date_span = last->second - first->second;
            const double number_span = last->first - first->first;
            // One usable row gives spans of 0, and a column that runs backwards gives a negative
            // one. Neither can tell a unit, so the next date column is tried.
            if (date_span <= 0 || number_span <= 0) continue;
            for (const auto& [unit_ms, name] : {std::pair{1000.0, "s"}, {60000.0, "min"}, {3'600'000.0, "h"}}) {
                // If the numbers run from 0 to 60 while the dates advance 3,600,000 ms, seconds
                // give 60,000 and minutes 3,600,000, so the unit is min. The units lie a factor of
                // 60 apart, so within one percent at most one can fit.
                if (std::abs(number_span * unit_ms - date_span) <= 0.01 * date_span) {
                    time.unit = name, time.ms_per_unit = unit_ms;
                    time.assumed = std::string("единица по датам столбца '") + names()[d] + "'";
                    return;
                }
            }
        }
    }

    std::optional<int> aux_temperature(std::size_t i) const {
        const std::string name = folded(names()[i]);
        if (!name.starts_with("aux #") && !name.starts_with("aux#")) return std::nullopt;
        // The name alone does not say what was measured; the column right after it must be called
        // units and hold nothing but C in its sampled values. With no such value at all the column
        // is not taken.
        if (i + 1 >= names().size() || folded(names()[i + 1]) != "units") return std::nullopt;
        const std::vector<std::string_view> units = values(i + 1);
        if (units.empty() || !std::all_of(units.begin(), units.end(), [](std::string_view u) { return folded(u) == "c"; }))
            return std::nullopt;
        // This rank competes with those of temperature_rank in choose_temperature, where the
        // lowest wins and the first column keeps a tie.
        return 1;
    }

    void choose_temperature(ColumnPlan& plan) const {
        std::optional<PlanColumn> chosen;
        if (choice_.temperature) {
            // An empty name is the user's way to ask for no temperature: nothing is chosen, and
            // the search by name is skipped. The voltage follows the same rule.
            if (!choice_.temperature->empty()) chosen = named(*choice_.temperature);
        } else {
            std::optional<int> best;
            for (std::size_t i = 0; i < names().size(); ++i) {
                std::optional<int> rank = kinds_[i] == NameKind::temperature ? temperature_rank(names()[i]) : aux_temperature(i);
                if (rank && (!best || *rank < *best)) best = rank, chosen = column_at(i);
            }
        }
        if (chosen) plan.temperature = MeasurePlan{*chosen, "°C", 1};
    }

    void choose_voltage(ColumnPlan& plan) const {
        std::optional<PlanColumn> chosen;
        if (choice_.voltage) {
            if (!choice_.voltage->empty()) chosen = named(*choice_.voltage);
        } else {
            chosen = first_of(NameKind::voltage);
        }
        if (!chosen) return;
        // Unlike the temperature, which is always planned as °C, the voltage's unit is checked,
        // and one other than V or mV refuses the whole plan, even for a column found by its name.
        const std::string unit = choice_.voltage_unit ? folded(*choice_.voltage_unit) : split_name(chosen->name).unit;
        if (unit.empty() || unit == "v") plan.voltage = MeasurePlan{*chosen, "V", 1};
        else if (unit == "mv") plan.voltage = MeasurePlan{*chosen, "mV", 1e-3};
        else throw Refused{"единица напряжения '" + unit + "' не известна (V, mV)"};
    }

    void choose_sign(CurrentPlan& current) const {
        current.state.reset();
        if (choice_.current_sign) {
            const std::string& sign = *choice_.current_sign;
            // Marks the sign as given by the user; the search below sets it to true.
            current.sign_found = false;
            if (sign == "charge") {
                current.sign = CurrentSign::charge;
            } else if (sign == "discharge") {
                current.sign = CurrentSign::discharge;
            } else if (sign.starts_with("state:")) {
                current.sign = CurrentSign::state;
                // The prefix is six characters long, so state:Mode looks up the column Mode, by
                // its exact name.
                current.state = named(sign.substr(6));
            } else {
                throw Refused{"знак тока '" + sign + "' не известен (charge, discharge, state:СТОЛБЕЦ)"};
            }
            return;
        }
        current.sign = CurrentSign::charge;
        current.sign_found = true;
        // One negative value shows that the column carries its own sign, and no state column is
        // needed. Text that is no number gives NaN, which compares false and so does not count as
        // negative.
        for (const std::string_view v : values(current.column.index))
            if (parse_decimal(v, sample_.plan.decimal_point) < 0) return;  // signed as read
        // A state column of words (step codes are no sign) signs a magnitude.
        for (std::size_t i = 0; i < names().size(); ++i) {
            if (kinds_[i] != NameKind::state) continue;
            const std::vector<std::string_view> states = values(i);
            // One value that is not a number is enough to call the column words. A column holding
            // 1, 2, 3, or nothing, is passed over for the next state column; if none is left, the
            // sign stays charge.
            const bool words = std::any_of(states.begin(), states.end(), [&](std::string_view v) { return !is_number(v); });
            if (!words) continue;
            current.sign = CurrentSign::state;
            current.state = column_at(i);
            return;
        }
    }

    // The sample and the choice are held by reference and must outlive the object; make_plan uses
    // it up within one expression.
    const PlanSample& sample_;
    const PlanChoice& choice_;
    // Runs parallel to names(): kinds_[i] is the kind of names()[i]. It is filled once, in the
    // constructor.
    std::vector<NameKind> kinds_;
};

}  // namespace

PlanSearch make_plan(const PlanSample& sample, const PlanChoice& choice) { return PlanMaker(sample, choice).make(); }

}  // namespace logview
