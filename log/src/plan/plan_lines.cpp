/*
 * Small text helpers for reading a log line by line: they pick a line's separator and decimal
 * point, split it into fields, undo quotes put round a whole line, and check or convert an
 * encoding. wrapped_line builds on split_line, and from_windows1252 on append_windows1252. Nothing
 * is kept between calls, and split_line clears the caller's vector first, so one vector can serve
 * many lines.
 */
#include "plan/plan_lines.h"

#include <cstdint>
#include <cstring>

#include "util/utf8.h"

namespace logview {

LineDialect line_dialect(std::string_view line) noexcept {
    if (line.find('\t') != std::string_view::npos) return {'\t', '.'};
    if (line.find(',') == std::string_view::npos && line.find(';') != std::string_view::npos) return {';', ','};
    return {',', '.'};
}

bool split_line(std::string_view line, char separator, std::vector<std::string>& fields) {
    fields.clear();
    CsvParser parser(1, separator);
    struct Handler {
        std::vector<std::string>& fields;
        bool on_record(std::span<const CsvField> record, std::size_t) {
            for (const CsvField& field : record) fields.emplace_back(field.value);
            return false;  // one record: the line
        }
    } handler{fields};
    try {
        parser.parse(line, CsvEnd::eof, handler);
    } catch (const CsvError&) {
        return false;
    }
    return true;
}

std::string wrapped_line(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return {};
    std::vector<std::string> fields;
    // The line "a","b" also begins and ends with a quote but splits into two fields, so it is not
    // a wrapped one.
    if (!split_line(line, ',', fields) || fields.size() != 1) return {};
    const std::string& value = fields.front();
    if (value.find_first_of(",;\t") == std::string::npos) return {};
    return value;
}

void append_windows1252(std::string_view bytes, std::string& out) {
    // U+20AC.. for 0x80..0x9F; 0 where Windows-1252 defines nothing (read as Latin-1).
    static constexpr std::uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        unsigned code = byte;
        if (byte < 0xA0 && high[byte - 0x80] != 0) code = high[byte - 0x80];
        // Codes up to 0x7FF take two bytes: 0xE9 gives C3 A9. Larger ones take three: 0x80 maps to
        // U+20AC and gives E2 82 AC.
        if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string from_windows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_windows1252(bytes, out);
    return out;
}

bool is_utf8(std::string_view bytes, bool cut_allowed) noexcept {
    Utf8Validator validator;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Eight ASCII bytes at a time, the usual text.
        if (i + 8 <= bytes.size() && validator.complete()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            // The mask holds the top bit of each byte, so zero means eight bytes below 0x80. The
            // shortcut waits for complete(), because an ASCII byte that interrupts an unfinished
            // character must reach the validator to be refused.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (!validator.accept(static_cast<std::uint8_t>(bytes[i]))) return false;
        ++i;
    }
    return cut_allowed || validator.complete();
}

}  // namespace logview
