/*
 * Reports many logs in one call. run_batch expands the paths into files, and reader threads take
 * these biggest first, each turning a file into a FileReport held in memory. Nothing reaches `out`
 * until all readers are joined, so the output follows the order given, not the order of finishing.
 * The callbacks in BatchRequest do the loading, and LoadNotes brings back why a log gave no
 * report, which the JSON and table forms word themselves.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <numeric>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "log/analysis/log_analysis.h"
#include "log/read/load_checks.h"
#include "log/read/log_reader.h"
#include "log/stats/log_statistics.h"
#include "log/text/analysis_report.h"
#include "log/util/hms_text.h"
#include "log/util/load_failure.h"
#include "log/util/resource_failure.h"
#include "log/util/shared_tasks.h"
#include "report.h"

namespace logview::report {
namespace {

namespace fs = std::filesystem;

// A folder's file that is a log by its name.
bool looks_like_log(const std::string& name) {
    for (const char* ending : {".csv", ".txt", ".tsv", ".mpt"})
        if (name.ends_with(ending)) return true;
    // The size test comes first because end() - 3 on a shorter name would point before its start.
    return name.size() >= 3 && std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What one file gave: its exit code and what it writes on each stream.
struct FileReport {
    int code = exit_ok;
    std::string out;
    std::string err;
};

std::string json_list(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (const std::string& text : texts) list += (list.size() > 1 ? "," : "") + json_text(text);
    return list + "]";
}

// The last line of a text, without its line feed.
std::string last_line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

// The JSON Lines object of one file: its report as --json FILE writes it, or why there is none.
FileReport json_line(const fs::path& file, const BatchRequest& request) {
    const std::string start = "{\"path\":" + json_text(file.string()) + ",\"outcome\":";
    LoadNotes notes;
    std::ostringstream out, err;
    const int code = request.report_file(file, out, err, notes);
    if (code == exit_ok) {
        std::string report = out.str();
        // The report's closing line feed would split the object over two lines, and JSON Lines
        // wants one object per line.
        if (!report.empty() && report.back() == '\n') report.pop_back();
        return {code, start + "\"ok\",\"report\":" + report + "}\n", err.str()};
    }
    if (!notes.missing.empty())
        return {code, start + "\"missing_columns\",\"missing\":" + json_list(notes.missing) + "}\n", {}};
    if (notes.empty) return {code, start + "\"empty\"}\n", {}};
    // Refused while read, or memory refused or a fault after it (run_mode's texts).
    const FailureKind kind = notes.failure ? notes.failure->kind()
                             : code == exit_fault ? FailureKind::internal
                                                  : FailureKind::memory;
    // Without a LoadFailure the reason is only in the text run_mode wrote, so its last line is
    // taken: a plan's lines or skipped rows may stand before it.
    std::string message = notes.failure ? notes.failure->message() : last_line(err.str());
    if (!notes.failure && kind == FailureKind::memory) message = "не хватает памяти, чтобы обработать журнал";
    // Has to match what run_mode writes before a fault's description, or the prefix stays in the
    // message.
    constexpr std::string_view fault_prefix = "tavrel-report: внутренний сбой: ";
    if (message.starts_with(fault_prefix)) message.erase(0, fault_prefix.size());
    return {code,
            start + "\"failure\",\"kind\":" + json_text(kind_word(kind)) + ",\"message\":" + json_text(message) + "}\n",
            {}};
}

// The rows of one file in a CSV table; why it has none on stderr.
FileReport table_rows(const fs::path& file, const BatchRequest& request) {
    const std::string path = file.string();
    FileReport rows;
    LoadNotes notes;
    // Called from inside load_file, and only for a table that passed the checks, so a log that
    // failed them leaves rows.out empty. An exception from the analysis passes through load_file
    // to the catch below.
    notes.loaded = [&](const LogTable& table) {
        LogAnalysis analysis = analyse_log(table);
        const auto add_row = [&](std::vector<std::string> cells) {
            cells.insert(cells.begin(), path);
            rows.out += delimited_line(cells, ',');
        };
        if (request.format == BatchFormat::summary_table) {
            add_row(summary_record(compute_statistics(table), analysis.quality));
        } else {
            rate_cycles(analysis.cycles, request.capacity);
            for (const LogCycle& cycle : analysis.cycles) add_row(cycle_record(cycle, analysis.has_voltage));
        }
    };
    std::ostringstream err;
    // load_file does not go through run_mode as report_file does, so faults become exit codes and
    // texts here.
    try {
        rows.code = request.load_file(file, err, notes);
    } catch (const std::exception& fault) {
        rows.out.clear();
        if (is_out_of_resources(fault))
            return {exit_load_failure, {},
                    load_failure_text(LoadFailure::in_file(FailureKind::memory, path, 0,
                                                           "не хватает памяти, чтобы обработать журнал")) + "\n"};
        return {exit_fault, {}, "tavrel-report: внутренний сбой: " + std::string(fault.what()) + "\n"};
    }
    rows.err = err.str();  // a load failure as a call for the file alone tells it, a plan's lines
    if (!notes.missing.empty()) rows.err += quoted_path(path) + ": " + missing_columns_message(notes.missing) + "\n";
    if (notes.empty) rows.err += quoted_path(path) + ": " + std::string(empty_log_message) + "\n";
    return rows;
}

FileReport text_report(const fs::path& file, const BatchRequest& request) {
    std::ostringstream out, err;
    LoadNotes notes;
    const int code = request.report_file(file, out, err, notes);
    return {code, "📄 " + file.string() + "\n" + out.str(), err.str()};
}

FileReport report(const fs::path& file, const BatchRequest& request) {
    switch (request.format) {
    case BatchFormat::json_lines:
        return json_line(file, request);
    case BatchFormat::summary_table:
    case BatchFormat::cycles_table:
        return table_rows(file, request);
    case BatchFormat::text:
        break;
    }
    return text_report(file, request);
}

// "3.6 ГБ": a size in bytes for a person.
std::string size_text(std::uint64_t bytes) {
    const char* units[] = {"Б", "КБ", "МБ", "ГБ", "ТБ"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // 3600000000 is divided three times and gives "3.6 ГБ"; 250000 stops at 250 and gives "250
    // КБ". The second test keeps `unit` inside the array for sizes beyond the last unit.
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    return format_fixed(value, unit == 0 || value >= 100.0 ? 0 : 1) + " " + units[unit];
}

// The line on stderr while a batch runs: files done, bytes read, time left.
class Progress {
public:
    Progress(std::ostream* to, std::size_t files, std::uint64_t bytes) : to_(to), files_(files), bytes_(bytes) {}

    // Readers call this for failed files too, so the count reaches files_ and the closing line
    // feed is written. `bytes` has to be the size counted in the total, or the unsigned bytes_ -
    // bytes_done_ could wrap.
    void file_done(std::uint64_t bytes) {
        if (!to_) return;
        const std::lock_guard lock(mutex_);
        ++files_done_;
        bytes_done_ += bytes;
        const auto now = std::chrono::steady_clock::now();
        // A few lines a second at most; the last always.
        if (files_done_ < files_ && now - shown_ < std::chrono::milliseconds(200)) return;
        shown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // Stays a dash until some bytes are done, which also avoids dividing by zero. With 200 of
        // 1000 bytes read in 10 seconds, 10 * 800 / 200 gives 40 seconds left.
        std::string left = "—";
        if (bytes_done_ > 0)
            left = format_hms(elapsed * static_cast<double>(bytes_ - bytes_done_) / static_cast<double>(bytes_done_));
        *to_ << "\rфайлов: " << files_done_ << " из " << files_ << " · прочитано " << size_text(bytes_done_) << " из "
             << size_text(bytes_) << " · осталось " << left << "   " << (files_done_ == files_ ? "\n" : "")
             << std::flush;
    }

private:
    std::ostream* to_;
    std::size_t files_;
    std::uint64_t bytes_;
    std::size_t files_done_ = 0;
    std::uint64_t bytes_done_ = 0;
    std::mutex mutex_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // Initialised from start_, so it has to stay declared after it.
    std::chrono::steady_clock::time_point shown_ = start_;
};

std::string table_header(BatchFormat format) {
    // The keys have to keep the order of the cells table_rows writes: the path, then the format's
    // record.
    std::vector<std::string> keys{"path"};
    const auto add = [&](const std::vector<std::string>& more) { keys.insert(keys.end(), more.begin(), more.end()); };
    if (format == BatchFormat::summary_table) {
        add(summary_record_keys());
        add(quality_record_keys());
    } else {
        add(cycle_record_keys());
    }
    return delimited_line(keys, ',');
}

}  // namespace

std::vector<fs::path> batch_files(const std::vector<fs::path>& paths) {
    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        std::error_code error;
        // A path that does not exist is kept as a file, which leaves the failure to be told when
        // it is read.
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        fs::directory_iterator entries(path, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            // Kept apart from `error`: an entry whose type cannot be read is only passed over,
            // while `error` ends the listing.
            std::error_code kind_error;
            if (entries->is_regular_file(kind_error) && looks_like_log(entries->path().filename().string()))
                found.push_back(entries->path());
        }
        // A listing that broke off part way is dropped whole, and the folder itself goes in its
        // place.
        if (error) {
            files.push_back(path);
            continue;
        }
        // Directory iteration has no set order. Only this folder's files are sorted; the paths
        // given keep their places.
        std::sort(found.begin(), found.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

int run_batch(const BatchRequest& request, std::ostream& out, std::ostream& err) {
    const std::vector<fs::path> files = batch_files(request.paths);
    const std::size_t n = files.size();
    // A size that cannot be read stays 0, so the file sorts to the end and adds nothing to the
    // progress.
    std::vector<std::uint64_t> sizes(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(files[i], error);
        if (!error) sizes[i] = size;
    }
    // The biggest first, so that the last files to finish are small ones.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sizes 5, 90 and 40 give the order 1, 2, 0; equal sizes keep the order given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    // Indexed by place in `files`, not by reading order. Each reader writes only the slots it drew
    // and the vector is never resized, so no lock is needed.
    std::vector<FileReport> reports(n);
    Progress progress(request.progress, n, std::reduce(sizes.begin(), sizes.end(), std::uint64_t{0}));
    const std::size_t cores = task_threads();
    // By default, eight cores and three files give 3 readers and leave CoreShare 5 cores for
    // helpers; twenty files give 8 readers and none spare at first. The outer max keeps 1 when
    // there are no files.
    const std::size_t at_once = std::max<std::size_t>(1, std::min(request.files_at_once ? request.files_at_once : cores, n));
    {
        CoreShare share(cores, at_once);
        std::atomic<std::size_t> next = 0;
        const auto read_files = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < n;) {
                const std::size_t file = order[k];
                // An exception that left a thread's function would end the whole program.
                try {
                    reports[file] = report(files[file], request);
                } catch (...) {
                    // Memory refused for the report's own text: the file fails, the others go on.
                    reports[file] = {exit_load_failure, {}, {}};
                }
                progress.file_done(sizes[file]);
            }
            // No files are left for this reader, so its core passes to the helpers of those still
            // reading.
            share.job_done();
        };
        // Declared after `share` and `next`, so destroyed first: the threads are joined while what
        // read_files refers to still lives, and the reports are complete when the block ends.
        std::vector<std::jthread> readers;
        for (std::size_t t = 1; t < at_once; ++t) {
            try {
                readers.emplace_back(read_files);
            } catch (const std::system_error&) {
                share.job_done();  // a thread refused: fewer files at a time
            }
        }
        // The calling thread is a reader too, which is why the loop above starts at 1; with every
        // other thread refused it still reads all the files.
        read_files();
    }

    int code = exit_ok;
    if (request.format == BatchFormat::summary_table || request.format == BatchFormat::cycles_table)
        out << table_header(request.format);
    for (std::size_t i = 0; i < n; ++i) {
        if (request.format == BatchFormat::text && i > 0) out << '\n';
        out << reports[i].out;
        // Under the file's name: a column plan's lines, say, do not name it.
        if (!reports[i].err.empty()) err << "📄 " << files[i].string() << '\n' << reports[i].err;
        // Files ending with 0, 2 and 1 make the batch return 2.
        code = std::max(code, reports[i].code);
    }
    return code;
}

}  // namespace logview::report
