// Writes a synthetic but realistic log of N rows: one sample a second through
// charge, rest and discharge phases with noise, about 0.1 % of fields "N/A",
// "Error" or empty, gaps in the temperature, elapsed labels past 24 hours and
// now and then a repeated label. Switches add what real loggers write (see
// usage(); --logger takes them all). The same arguments always give the same bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same on every platform (unlike std distributions).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double noise(double spread) { return (uniform() + uniform() + uniform() - 1.5) * spread; }
    bool chance(double p) { return uniform() < p; }

private:
    std::uint64_t state_;
};

void append_number(std::string& out, double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    out.append(text, end);
}

void append_integer(std::string& out, std::uint64_t value, int min_digits = 1) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    for (int pad = min_digits - static_cast<int>(end - text); pad > 0; --pad) out += '0';
    out.append(text, end);
}

// A missing field now and then, in the forms real loggers write.
bool append_missing(std::string& out, Random& random, double chance) {
    if (!random.chance(chance)) return false;
    static constexpr std::string_view forms[] = {"N/A", "Error", ""};
    out += forms[random.next() % 3];
    return true;
}

// The current of a cycle: constant-current charge, tapering charge, rest, discharge, rest.
double cycle_current(std::uint64_t second) {
    const std::uint64_t t = second % 9000;
    if (t < 3600) return 5.0;
    if (t < 5400) return 5.0 * std::exp(-static_cast<double>(t - 3600) / 600.0);
    if (t < 6000) return 0.0;
    if (t < 8400) return -8.0;
    return 0.0;
}

// What the log looks like. The defaults give the plain log that earlier
// figures were measured on, byte for byte: a trait that is off draws no
// random numbers.
struct Shape {
    std::uint64_t step = 1;  // seconds between samples
    bool temperature = true;
    bool timestamp = true;
    bool flicker = false;
    bool stamp_first = false;       // timestamp_ms as the first column
    bool padded_hours = false;      // "00:00:01" rather than "0:00:01"
    bool crlf = false;
    double label_repeat = 0.002;    // a row that writes the previous second's label again
    bool same_second_repeats = false;  // ... as a second sample within that second (the clock does not move on)
    double missing_current = 0.001;
    double missing_temperature = 0.001;
    double logger_gap = 0.0;        // a pause of the logger of 2 to 30 s before a row
    double clock_back = 0.0;        // the logger's clock set back 1 to 5 s before a row
    bool cycler = false;            // the same rows in a cycler's export of 15 columns
    bool extra = false;             // voltage_V, one more numeric column and a text column after the others
};

// The rows of the plain log rewritten as a cycler exports them: a data point
// number, the test time in seconds, an epoch date-time, step and cycle
// indexes, the current, a voltage, the charge and discharge capacities and
// energies, dV/dt, a resistance, the temperature and a state letter. The test
// time is the plain row's stamp since the first (empty where it is missing),
// so both logs hold the same currents, temperatures and intervals.
class CyclerRows {
public:
    static constexpr std::string_view header =
        "Data_Point,Test_Time,DateTime,Step_Index,Cycle_Index,Current,Voltage,Charge_Capacity,"
        "Discharge_Capacity,Charge_Energy,Discharge_Energy,dV/dt,Internal_Resistance,Temperature,State";

    // Replaces the plain row at text[begin..] (elapsed_hms,current_A,temperature_C,timestamp_ms and a line end).
    void rewrite(std::string& text, std::size_t begin, std::string_view line_end) {
        const std::string row = text.substr(begin, text.size() - begin - line_end.size());
        text.resize(begin);
        std::string_view fields[4];
        std::size_t at = 0;
        for (int f = 0; f < 4; ++f) {
            const std::size_t comma = std::min(row.find(',', at), row.size());
            fields[f] = std::string_view(row).substr(at, comma - at);
            at = comma + 1;
        }
        const std::string_view current_text = fields[1], temperature_text = fields[2], stamp_text = fields[3];
        double current = 0;
        std::from_chars(current_text.data(), current_text.data() + current_text.size(), current);
        const char state = current > 0.05 ? 'C' : current < -0.05 ? 'D' : 'R';
        if (state != last_state_) {
            ++step_;
            if (state == 'C' && last_state_ == 'D') ++cycle_;
            last_state_ = state;
        }
        const double voltage = 3.7 + 0.02 * current + (state == 'C' ? 0.3 : state == 'D' ? -0.3 : 0.0);
        append_integer(text, point_++);
        text += ',';
        std::uint64_t stamp = 0;
        const bool stamped = !stamp_text.empty() &&
                             std::from_chars(stamp_text.data(), stamp_text.data() + stamp_text.size(), stamp).ec ==
                                 std::errc();
        if (stamped) {
            if (first_stamp_ == 0) first_stamp_ = stamp;
            const std::uint64_t since = stamp - first_stamp_;
            append_integer(text, since / 1000);
            text += '.';
            append_integer(text, since % 1000, 3);
            text += ',';
            append_integer(text, stamp / 1000);
            text += '.';
            append_integer(text, stamp % 1000, 3);
            const double hours = static_cast<double>(stamp - (last_stamp_ ? last_stamp_ : stamp)) / 3.6e6;
            (current > 0 ? charge_ah_ : discharge_ah_) += std::abs(current) * hours;
            (current > 0 ? charge_wh_ : discharge_wh_) += std::abs(current) * voltage * hours;
            last_stamp_ = stamp;
        } else {
            text += ',';
        }
        text += ',';
        append_integer(text, step_);
        text += ',';
        append_integer(text, cycle_);
        text += ',';
        text += current_text;
        text += ',';
        append_number(text, voltage, 4);
        for (const double counter : {charge_ah_, discharge_ah_, charge_wh_, discharge_wh_}) {
            text += ',';
            append_number(text, counter, 6);
        }
        text += ',';
        append_number(text, (voltage - last_voltage_) * 1e-3, 7);
        last_voltage_ = voltage;
        text += ",0.0235,";
        text += temperature_text;
        text += ',';
        text += state;
        text += line_end;
    }

private:
    std::uint64_t point_ = 0, step_ = 0, cycle_ = 1, first_stamp_ = 0, last_stamp_ = 0;
    char last_state_ = 'R';
    double charge_ah_ = 0, discharge_ah_ = 0, charge_wh_ = 0, discharge_wh_ = 0, last_voltage_ = 3.7;
};

void take_logger_traits(Shape& shape) {
    shape.stamp_first = true;
    shape.padded_hours = true;
    shape.label_repeat = 0.02;
    shape.same_second_repeats = true;
    shape.missing_current = 0.001;
    shape.missing_temperature = 0.01;
    shape.logger_gap = 1.0 / 2000;
    shape.clock_back = 1.0 / 1'000'000;
}

int usage() {
    std::fputs("usage: log_gen ROWS FILE [--seed N] [--step SECONDS] [--no-temperature] [--no-timestamp] [--flicker]\n"
               "               [--logger] [--stamp-first] [--padded-hours] [--repeats] [--gaps] [--missing]\n"
               "               [--clock-steps] [--crlf]\n"
               "--flicker: rests read -0.2, 0, +0.2 A in turn, a run of its own each row (for the phase merging)\n"
               "--logger: a log shaped as real loggers write them, all of the following:\n"
               "  --stamp-first   timestamp_ms as the first column\n"
               "  --padded-hours  hours written with two digits at least (00:00:01)\n"
               "  --repeats       2 % of rows a second sample within the same second, its label repeated\n"
               "  --gaps          a pause of the logger of 2 to 30 s about every 2000 rows\n"
               "  --missing       0.1 % of currents and 1 % of temperatures missing (\"\", \"N/A\", \"Error\")\n"
               "  --clock-steps   about once a million rows the clock is set back 1 to 5 s\n"
               "--crlf: lines end with CR LF; --no-timestamp: no timestamp_ms column\n"
               "--cycler: the same rows as a cycler exports them, in 15 columns (Test_Time, DateTime, Current, ...)\n"
               "--extra: voltage_V, pressure_kPa and a text column state after the others\n",
               stderr);
    return 64;
}

bool read_count(std::string_view text, std::uint64_t& value) {
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() &&
           text.data() + text.size() == std::from_chars(text.data(), text.data() + text.size(), value).ptr;
}

void append_label(std::string& out, std::uint64_t second, bool padded_hours) {
    append_integer(out, second / 3600, padded_hours ? 2 : 1);
    out += ':';
    append_integer(out, second / 60 % 60, 2);
    out += ':';
    append_integer(out, second % 60, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::uint64_t rows = 0;
    std::uint64_t seed = 1;
    Shape shape;
    if (!read_count(argv[1], rows)) return usage();
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-temperature") {
            shape.temperature = false;
        } else if (arg == "--no-timestamp") {
            shape.timestamp = false;
        } else if (arg == "--flicker") {
            shape.flicker = true;
        } else if (arg == "--logger") {
            take_logger_traits(shape);
        } else if (arg == "--stamp-first") {
            shape.stamp_first = true;
        } else if (arg == "--padded-hours") {
            shape.padded_hours = true;
        } else if (arg == "--repeats") {
            shape.label_repeat = 0.02;
            shape.same_second_repeats = true;
        } else if (arg == "--gaps") {
            shape.logger_gap = 1.0 / 2000;
        } else if (arg == "--missing") {
            shape.missing_current = 0.001;
            shape.missing_temperature = 0.01;
        } else if (arg == "--clock-steps") {
            shape.clock_back = 1.0 / 1'000'000;
        } else if (arg == "--extra") {
            shape.extra = true;
        } else if (arg == "--cycler") {
            shape.cycler = true;
        } else if (arg == "--crlf") {
            shape.crlf = true;
        } else if (arg == "--step" && i + 1 < argc) {
            if (!read_count(argv[++i], shape.step) || shape.step == 0) return usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!read_count(argv[++i], seed)) return usage();
        } else {
            return usage();
        }
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }

    Random random(seed);
    const std::string_view line_end = shape.crlf ? "\r\n" : "\n";
    std::string text;
    if (shape.timestamp && shape.stamp_first) text += "timestamp_ms,";
    text += "elapsed_hms,current_A";
    if (shape.temperature) text += ",temperature_C";
    if (shape.timestamp && !shape.stamp_first) text += ",timestamp_ms";
    if (shape.extra) text += ",voltage_V,pressure_kPa,state";
    text += line_end;
    // The cycler's rows are the plain log's, rewritten: its stamp last, temperatures and stamps kept.
    if (shape.cycler && (shape.stamp_first || !shape.temperature || !shape.timestamp || shape.extra)) return usage();
    CyclerRows cycler;
    if (shape.cycler) text = std::string(CyclerRows::header) + std::string(line_end);

    const std::uint64_t start_ms = 1'765'000'000'000ULL + seed % 1000 * 3'600'000ULL;
    double cell_temperature = 24.0;
    std::uint64_t gap_left = 0;
    std::uint64_t label_second = 0;
    std::int64_t shift_s = 0;          // the logger's pauses less its clock's steps back
    std::uint64_t repeat_ms = 0;       // how far into its second a repeated sample was taken
    std::uint64_t clock_index = 0;     // samples that moved the clock on
    for (std::uint64_t i = 0; i < rows; ++i) {
        const std::size_t row_begin = text.size();
        if (shape.logger_gap > 0 && i > 0 && random.chance(shape.logger_gap))
            shift_s += static_cast<std::int64_t>(2 + random.next() % 29);
        if (shape.clock_back > 0 && i > 0 && random.chance(shape.clock_back))
            shift_s -= static_cast<std::int64_t>(1 + random.next() % 5);
        // A logger that wakes a little early now and then writes the previous second's label again.
        // (A second sample within a second is not followed by a third.)
        const bool repeat = i > 0 && repeat_ms == 0 && random.chance(shape.label_repeat);
        if (shape.same_second_repeats) {
            repeat_ms = repeat ? 300 + random.next() % 400 : 0;
            if (!repeat) clock_index = i == 0 ? 0 : clock_index + 1;
        } else {
            clock_index = i;
        }
        const auto second = static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, static_cast<std::int64_t>(clock_index * shape.step) + shift_s));
        if (!repeat || shape.same_second_repeats) label_second = second;
        const auto append_stamp = [&] {
            if (!random.chance(0.0001))
                append_integer(text, start_ms + second * 1000 + repeat_ms +
                                         static_cast<std::uint64_t>(50.0 + random.noise(30.0)));
        };

        if (shape.timestamp && shape.stamp_first) {
            append_stamp();
            text += ',';
        }
        append_label(text, label_second, shape.padded_hours);
        text += ',';

        const double current = cycle_current(clock_index * shape.step);
        if (!append_missing(text, random, shape.missing_current))
            append_number(text,
                          current != 0.0  ? current + random.noise(0.05)
                          : shape.flicker ? 0.2 * static_cast<double>(i % 3) - 0.2
                                          : random.noise(0.004),
                          3);

        // The cell warms with the square of the current and cools toward 24 °C.
        cell_temperature += (24.0 + 0.12 * current * current - cell_temperature) *
                            std::min(1.0, static_cast<double>(shape.step) / 900.0);
        if (shape.temperature) {
            text += ',';
            if (gap_left == 0 && random.chance(0.0005)) gap_left = 5 + random.next() % 120;
            if (gap_left > 0)
                --gap_left;
            else if (!append_missing(text, random, shape.missing_temperature))
                append_number(text, cell_temperature + random.noise(0.08), 2);
        }
        if (shape.timestamp && !shape.stamp_first) {
            text += ',';
            append_stamp();
        }
        if (shape.extra) {
            // The cell's voltage follows its state and current; the chamber's pressure drifts; the state is a word.
            const double voltage = 3.7 + 0.02 * current + (current > 0 ? 0.3 : current < 0 ? -0.3 : 0.0);
            text += ',';
            if (!append_missing(text, random, shape.missing_current)) append_number(text, voltage + random.noise(0.002), 4);
            text += ',';
            if (!append_missing(text, random, shape.missing_temperature))
                append_number(text, 101.3 + 0.5 * std::sin(static_cast<double>(i) * 1e-4) + random.noise(0.05), 2);
            text += current > 0 ? ",charge" : current < 0 ? ",discharge" : ",rest";
        }
        text += line_end;
        if (shape.cycler) cycler.rewrite(text, row_begin, line_end);
        if (text.size() > (1u << 20)) {
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
