#pragma once

#include <cstdint>

#include "read/log_source.h"

namespace logview {

// How a log writes its values: the field separator, and the character that
// may stand for the decimal point in numbers (a point is read in every dialect).
struct CsvDialect {
    char separator = ',';
    char decimal_point = '.';

    friend bool operator==(const CsvDialect&, const CsvDialect&) = default;
};

inline constexpr CsvDialect comma_dialect{',', '.'};
// What spreadsheets write where the comma is the decimal separator.
inline constexpr CsvDialect semicolon_dialect{';', ','};

// The dialect of the log in `source` whose text begins at `data_begin` (after
// a byte-order mark), from its header record alone, read by the semicolon
// dialect's grammar: semicolon_dialect when that record has no comma at all
// and at least one semicolon between fields; comma_dialect otherwise, so that
// every header with a comma reads as it always has.
CsvDialect detect_dialect(const LogSource& source, std::uint64_t data_begin);

}  // namespace logview
