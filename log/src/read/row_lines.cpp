#include "log/read/row_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "csv/csv_parser.h"
#include "log/util/load_failure.h"
#include "log/util/system_reason.h"
#include "read/log_source.h"
#include "util/byte_hash.h"

namespace logview {

FileMark file_mark(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw LoadFailure::in_file(FailureKind::read, path.string(), 0, system_reason(errno));
    return mark_of(status);
}

namespace {

// The bytes of rows [first, last] found in one chunk of rows that starts with
// row `row`: from the first of them (or the chunk's start) to the end of the
// last one's line (or the chunk's end).
struct Found {
    std::size_t begin = 0, end = 0;
    bool has_first = false, has_last = false;
};

Found find_rows(std::string_view bytes, CsvEnd end_kind, const RowPlaces::Start& start, char separator,
                std::size_t first, std::size_t last) {
    CsvParser parser(start.line, separator);
    parser.set_keep_fields(1);
    struct Handler {
        const char* base;
        std::size_t row, first, last;
        Found& found;
        bool on_record(std::span<const CsvField> fields, std::size_t) {
            if (row == first) {
                found.has_first = true;
                found.begin = static_cast<std::size_t>(fields[0].raw.data() - base);
            }
            found.has_last = row++ == last;
            return !found.has_last;
        }
    };
    Found found;
    found.has_first = start.row > first;  // rows before the chunk's start are written already
    Handler handler{bytes.data(), start.row, first, last, found};
    const std::size_t read = parser.parse(bytes, end_kind, handler);
    found.end = found.has_last ? read : bytes.size();
    return found;
}

// Hands `sink` the header line's bytes, then those of rows first..last in
// order, as the file holds them now; file_changed when they are not the ones
// read (by their hashes, or without hashes by the file's mark). Throws
// LoadFailure when the file cannot be read.
template <class Sink>
RowLinesResult visit_row_lines(const RowPlaces& places, std::size_t first, std::size_t last, Sink&& sink) {
    if (!places.hashed && file_mark(places.path) != places.mark) return RowLinesResult::file_changed;
    const LogSource source(places.path);
    ReadBuffer buffer;
    // Bytes [offset, end) as read now; null when the file holds fewer.
    const auto bytes_at = [&](std::uint64_t offset, std::uint64_t end) -> std::optional<std::string_view> {
        if (end < offset) return std::nullopt;
        const std::string_view bytes = source.view(offset, static_cast<std::size_t>(end - offset), buffer);
        if (bytes.size() != end - offset) return std::nullopt;
        return bytes;
    };
    const auto header = bytes_at(places.header_begin, places.header_end);
    if (!header || (places.hashed && hash_bytes(*header) != places.header_hash)) return RowLinesResult::file_changed;
    sink(*header);

    const auto chunk = std::upper_bound(places.starts.begin(), places.starts.end(), first,
                                        [](std::size_t row, const RowPlaces::Start& s) { return row < s.row; });
    for (auto k = static_cast<std::size_t>(chunk - places.starts.begin()) - 1; k < places.starts.size(); ++k) {
        const RowPlaces::Start& start = places.starts[k];
        const bool final_chunk = k + 1 == places.starts.size();
        const std::uint64_t rows_end = final_chunk ? (places.hashed ? start.end : places.mark.size)
                                                   : places.starts[k + 1].offset;
        // Hashed, the bytes read reach `end`, which may lie past the next
        // start when that one read the last row again with the rest of its line.
        const auto read = bytes_at(start.offset, places.hashed ? std::max(start.end, rows_end) : rows_end);
        if (!read || (places.hashed && hash_bytes(read->substr(0, static_cast<std::size_t>(start.end - start.offset))) !=
                                           start.hash))
            return RowLinesResult::file_changed;
        const std::string_view bytes = read->substr(0, static_cast<std::size_t>(rows_end - start.offset));
        // A chunk wholly inside the rows asked for is handed on as it is.
        if (!final_chunk && start.row >= first && places.starts[k + 1].row - 1 <= last) {
            sink(bytes);
            if (places.starts[k + 1].row - 1 == last) return RowLinesResult::written;
            continue;
        }
        const Found found = find_rows(bytes, final_chunk ? CsvEnd::eof : CsvEnd::boundary, start, places.separator,
                                      first, last);
        if (!found.has_first || (final_chunk && !found.has_last)) return RowLinesResult::file_changed;
        sink(bytes.substr(found.begin, found.end - found.begin));
        if (found.has_last) return RowLinesResult::written;
    }
    return RowLinesResult::file_changed;
}

}  // namespace

void RowPlaces::grow(const Start& start) {
    if (!hashed || starts.empty()) return;  // rows that cannot be copied back stay so
    while (!starts.empty() && starts.back().row >= start.row) starts.pop_back();
    starts.push_back(start);
}

RowLinesResult check_row_lines(const RowPlaces& places, std::size_t first, std::size_t last, std::string& message) {
    if (places.starts.empty() || first > last) {
        message = "нет строк для записи";
        return RowLinesResult::failed;
    }
    try {
        return visit_row_lines(places, first, last, [](std::string_view) {});
    } catch (const CsvError&) {
        return RowLinesResult::file_changed;
    } catch (const LoadFailure& failure) {
        message = failure.message();
        return RowLinesResult::failed;
    }
}

RowLinesResult copy_row_lines(const RowPlaces& places, std::size_t first, std::size_t last,
                              const std::filesystem::path& out, std::string& message) {
    if (places.starts.empty() || first > last) {
        message = "нет строк для записи";
        return RowLinesResult::failed;
    }
    // Written beside the target and renamed over it once whole: a refusal or a
    // failure half-way leaves no file, nor a cut one in place of an older.
    std::filesystem::path part = out;
    part += ".part";
    std::error_code ignored;
    const auto fail = [&](RowLinesResult result, std::string why) {
        std::filesystem::remove(part, ignored);
        message = std::move(why);
        return result;
    };
    try {
        if (!places.hashed && file_mark(places.path) != places.mark) return RowLinesResult::file_changed;
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        if (!file) return fail(RowLinesResult::failed, quoted_path(out.string()) + ": " + system_reason(errno));
        const RowLinesResult found = visit_row_lines(places, first, last, [&](std::string_view bytes) {
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
        if (found != RowLinesResult::written) return fail(found, {});
        file.close();
        if (!file) return fail(RowLinesResult::failed, quoted_path(out.string()) + ": " + system_reason(errno));
        // Without hashes, the file may have changed while it was read.
        if (!places.hashed && file_mark(places.path) != places.mark) return fail(RowLinesResult::file_changed, {});
        std::filesystem::rename(part, out);
    } catch (const CsvError&) {
        return fail(RowLinesResult::file_changed, {});
    } catch (const LoadFailure& failure) {
        return fail(RowLinesResult::failed, failure.message());
    } catch (const std::filesystem::filesystem_error& failure) {
        return fail(RowLinesResult::failed, quoted_path(out.string()) + ": " + system_reason(failure.code().value()));
    }
    return RowLinesResult::written;
}

}  // namespace logview
