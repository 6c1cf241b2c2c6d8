// Writes a synthetic but realistic log of N rows: one sample a second through
// charge, rest and discharge phases with noise, about 0.1 % of fields "N/A",
// "Error" or empty, gaps in the temperature, elapsed labels past 24 hours and
// now and then a repeated label. The same arguments always give the same bytes.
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
bool append_missing(std::string& out, Random& random) {
    if (!random.chance(0.001)) return false;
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

int usage() {
    std::fputs("usage: log_gen ROWS FILE [--seed N] [--step SECONDS] [--no-temperature] [--flicker]\n"
               "--flicker: rests read -0.2, 0, +0.2 A in turn, a run of its own each row (for the phase merging)\n",
               stderr);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::uint64_t rows = 0;
    std::uint64_t seed = 1;
    std::uint64_t step = 1;  // seconds between samples
    bool temperature = true;
    bool flicker = false;
    const std::string_view count = argv[1];
    if (std::from_chars(count.data(), count.data() + count.size(), rows).ec != std::errc()) return usage();
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-temperature") {
            temperature = false;
        } else if (arg == "--flicker") {
            flicker = true;
        } else if (arg == "--step" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (std::from_chars(value.data(), value.data() + value.size(), step).ec != std::errc() || step == 0)
                return usage();
        } else if (arg == "--seed" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (std::from_chars(value.data(), value.data() + value.size(), seed).ec != std::errc()) return usage();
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
    std::string text = temperature ? "elapsed_hms,current_A,temperature_C,timestamp_ms\n"
                                   : "elapsed_hms,current_A,timestamp_ms\n";
    const std::uint64_t start_ms = 1'765'000'000'000ULL + seed % 1000 * 3'600'000ULL;
    double cell_temperature = 24.0;
    std::uint64_t gap_left = 0;
    std::uint64_t label_second = 0;
    for (std::uint64_t i = 0; i < rows; ++i) {
        // A logger that wakes a little early now and then writes the previous second's label again.
        if (i == 0 || !random.chance(0.002)) label_second = i * step;
        append_integer(text, label_second / 3600);
        text += ':';
        append_integer(text, label_second / 60 % 60, 2);
        text += ':';
        append_integer(text, label_second % 60, 2);
        text += ',';

        const double current = cycle_current(i * step);
        if (!append_missing(text, random))
            append_number(text,
                          current != 0.0 ? current + random.noise(0.05)
                          : flicker      ? 0.2 * static_cast<double>(i % 3) - 0.2
                                         : random.noise(0.004),
                          3);

        // The cell warms with the square of the current and cools toward 24 °C.
        cell_temperature += (24.0 + 0.12 * current * current - cell_temperature) *
                            std::min(1.0, static_cast<double>(step) / 900.0);
        if (temperature) {
            text += ',';
            if (gap_left == 0 && random.chance(0.0005)) gap_left = 5 + random.next() % 120;
            if (gap_left > 0)
                --gap_left;
            else if (!append_missing(text, random))
                append_number(text, cell_temperature + random.noise(0.08), 2);
        }
        text += ',';
        if (!random.chance(0.0001))
            append_integer(text, start_ms + i * step * 1000 + static_cast<std::uint64_t>(50.0 + random.noise(30.0)));
        text += '\n';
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
