#include "log/read/row_lines.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>

#include "csv/csv_parser.h"
#include "log/util/load_failure.h"
#include "log/util/system_reason.h"
#include "read/log_source.h"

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

}  // namespace

RowLinesResult copy_row_lines(const RowPlaces& places, std::size_t first, std::size_t last,
                              const std::filesystem::path& out, std::string& message) {
    if (places.starts.empty() || first > last) {
        message = "нет строк для записи";
        return RowLinesResult::failed;
    }
    try {
        if (file_mark(places.path) != places.mark) return RowLinesResult::file_changed;
    } catch (const LoadFailure& failure) {
        message = failure.message();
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
        const LogSource source(places.path);
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        if (!file) return fail(RowLinesResult::failed, quoted_path(out.string()) + ": " + system_reason(errno));
        ReadBuffer buffer;
        const auto bytes_at = [&](std::uint64_t offset, std::uint64_t end) {
            return source.view(offset, static_cast<std::size_t>(end - offset), buffer);
        };
        const std::string_view header = bytes_at(places.header_begin, places.header_end);
        if (header.size() != places.header_end - places.header_begin) return fail(RowLinesResult::file_changed, {});
        file.write(header.data(), static_cast<std::streamsize>(header.size()));

        const auto chunk = std::upper_bound(places.starts.begin(), places.starts.end(), first,
                                            [](std::size_t row, const RowPlaces::Start& s) { return row < s.row; });
        bool done = false;
        for (auto k = static_cast<std::size_t>(chunk - places.starts.begin()) - 1; k < places.starts.size() && !done;
             ++k) {
            const RowPlaces::Start& start = places.starts[k];
            const bool final_chunk = k + 1 == places.starts.size();
            const std::uint64_t end = final_chunk ? places.mark.size : places.starts[k + 1].offset;
            if (end < start.offset) return fail(RowLinesResult::file_changed, {});
            const std::string_view bytes = bytes_at(start.offset, end);
            if (bytes.size() != end - start.offset) return fail(RowLinesResult::file_changed, {});
            // A chunk wholly inside the rows asked for is copied as it is.
            if (!final_chunk && start.row >= first && places.starts[k + 1].row - 1 <= last) {
                file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                done = places.starts[k + 1].row - 1 == last;
                continue;
            }
            const Found found = find_rows(bytes, final_chunk ? CsvEnd::eof : CsvEnd::boundary, start,
                                          places.separator, first, last);
            if (!found.has_first || (final_chunk && !found.has_last)) return fail(RowLinesResult::file_changed, {});
            file.write(bytes.data() + found.begin, static_cast<std::streamsize>(found.end - found.begin));
            done = found.has_last;
        }
        file.close();
        if (!file) return fail(RowLinesResult::failed, quoted_path(out.string()) + ": " + system_reason(errno));
        // The file may have changed while it was read.
        if (file_mark(places.path) != places.mark) return fail(RowLinesResult::file_changed, {});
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
