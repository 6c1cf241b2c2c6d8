#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/analysis/gap_rows.h"
#include "log/analysis/log_analysis.h"
#include "log/stats/stretch_figures.h"
#include "log/text/summary_text.h"

namespace logview {

// Everything here is locale-independent: numbers with a decimal point, no
// digit grouping, whatever the process locale says.

// The readable Russian report: the summary's fifteen lines, the energy's
// (format_energy) when the log has a voltage, then the phases, the cycles and
// the quality report, a blank line between sections, numbers written as
// TableNumbers::shown says. Phases and cycles are numbered from 1; rows keep
// the table's numbers from 0.
std::vector<std::string> report_lines(const LogStatistics& summary, const LogAnalysis& analysis,
                                      const std::optional<EnergyStatistics>& energy = std::nullopt);

// `text` as a JSON string: quoted, escaped as report_json escapes its text.
std::string json_string(std::string_view text);

// One compact JSON object without a trailing line feed:
// {"summary": {...}, "phases": [...], "cycles": [...], "quality": {...}}
// and "range": {the summary's fields and duration_s} when `range` is given;
// the summary holds "energy": {...} when `energy` is given, and with a voltage
// (LogAnalysis::has_voltage) each phase and cycle holds its energy figures.
// Phase indexes count from 0. Numbers are the shortest text that reads back
// to the same double; missing values and infinities are null; text is escaped,
// with bytes that are not UTF-8 replaced by U+FFFD.
std::string report_json(const LogStatistics& summary, const LogAnalysis& analysis,
                        const std::optional<RangeStatistics>& range = std::nullopt,
                        const std::optional<EnergyStatistics>& energy = std::nullopt);

// How a table writes its numbers. `shown`: as the window and the readable
// report show them: durations as H:MM:SS (rounded to whole seconds, hours unpadded), А·ч with 3 decimals, currents with
// 2, °C with 1, % with 1, other seconds with 3, "—" for a missing value or one
// that is not finite. `exact`: the shortest text that reads back to the same
// double, as in report_json, durations in seconds, missing values and
// infinities as empty cells: for a file other programs read.
enum class TableNumbers { shown, exact };

// A table of text cells: a header row, then rows of as many cells; `numeric`
// says, column by column, whether the column holds numbers (shown right-aligned).
struct TextTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> numeric;
};

// The phase, cycle and quality tables, cell by cell: phases and cycles
// numbered from 1, rows of the log by their numbers from 0, which the headers
// of those columns say ("(от 0)").
struct AnalysisTables {
    TextTable phases;
    TextTable cycles;
    TextTable quality;
};
AnalysisTables analysis_table_cells(const LogAnalysis& analysis, TableNumbers numbers = TableNumbers::shown);

// The phase, cycle and quality tables as delimited text, each with its header
// row, separated by a blank line, every line ending in a line feed: '\t' for
// the clipboard, ',' or ';' for a CSV file. A field holding the separator, a
// double quote or a line break is quoted, its quotes doubled.
std::string analysis_tables(const LogAnalysis& analysis, char separator, TableNumbers numbers);

// The summary's, the quality report's and a cycle's JSON members as flat
// records, for a table with a row per log or per cycle: their keys in the
// JSON's order, and their values as the CSV tables write exact numbers
// (null and infinities empty, true or false, text as it is).
std::vector<std::string> summary_record_keys();
std::vector<std::string> quality_record_keys();
std::vector<std::string> cycle_record_keys();
// The summary's members, then the quality report's.
std::vector<std::string> summary_record(const LogStatistics& summary, const LogQuality& quality);
// The energy figures are empty without a voltage (LogAnalysis::has_voltage).
std::vector<std::string> cycle_record(const LogCycle& cycle, bool with_voltage);

// `text` as a JSON string, quoted and escaped as report_json writes text.
std::string json_text(std::string_view text);

// One line of delimited text, quoted as analysis_tables quotes, ending in a line feed.
std::string delimited_line(const std::vector<std::string>& fields, char separator);

// One line on the rows in view, which may be several ranges when time labels
// go back: "Видимый участок: 1:23:45 · получено 0.123 А·ч · отдано 0.045 А·ч ·
// чисто 0.078 А·ч · макс (+) 2.50 А · мин (−) -1.20 А · темп. 20.1…35.2 °C".
// The duration is the sum of the rows' intervals, written H:MM:SS (rounded to whole seconds).
// A log with a voltage adds the energy of those rows (energy_items).
std::string visible_range_line(const std::vector<RangeStatistics>& ranges,
                               const std::optional<StretchEnergy>& energy = std::nullopt);

// One line on the rows between two markers: "A–B: 0:32:10 · получено 1.204 А·ч ·
// отдано 0.000 А·ч · чисто 1.204 А·ч · ср. ток 2.25 А · пик 5.05 А · темп. 24.1 → 31.3 °C
// (макс 31.5)", the temperature "—" when the rows have none; then the energy
// when the log has a voltage (energy_items), and an item per column:
// "pressure: 101.200 → 99.800 (мин 99.500, макс 101.900, ср. 100.400)", "pressure: —"
// when it has no value there.
std::string stretch_line(const StretchFigures& figures, const std::vector<ColumnStretch>& columns = {});

// "получено 12.345 Вт·ч · отдано 1.234 Вт·ч · ср. напряжение 3.712 В", the mean
// "—" over no time: 3 decimals, as the summary writes energy and voltage.
std::string energy_items(const StretchEnergy& energy);

// "⚠ разрывов: 2, шагов назад: 1, без тока: 5 %" with only the nonzero items,
// or "" when the log has no gaps, backward steps or missing currents.
std::string quality_warning(const LogQuality& quality);

// Under the summary, for a log with gaps: "⚠ Разрывов: 3 (2:00:01 всего) — в
// них получено 0.100 А·ч, отдано 10.001 А·ч", a charge that reads 0.000 left
// out (and the dash with both); "" without gaps.
std::string gap_summary_warning(const LogQuality& quality);
// The same, shorter, at the end of the line of a stretch of rows: "⚠ в
// разрывах 2:00:01: отдано 10.001 А·ч"; "" when the rows hold no gap.
std::string gap_stretch_warning(const GapFigures& gaps);

}  // namespace logview
