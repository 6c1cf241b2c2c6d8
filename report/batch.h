#pragma once
// Many logs in one call of tavrel-report: the files of the paths given, read
// side by side, each reported as a call for it alone would, in the order given.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "log/table/log_table.h"
#include "log/util/load_failure.h"

namespace logview::report {

enum class BatchFormat {
    text,           // each file's report as a call for it alone writes it, under a line naming it
    json_lines,     // a JSON object per file: its path, its outcome and, when ok, its report
    summary_table,  // one CSV table, a row per log: the summary's and the quality report's figures
    cycles_table,   // one CSV table, a row per cycle
};

// What reading one file came to, as the JSON Lines and the tables tell it.
struct LoadNotes {
    std::optional<LoadFailure> failure;  // it could not be read
    std::vector<std::string> missing;    // the required columns it lacks
    bool empty = false;                  // it has no rows
    // Given the table once it has passed the checks; may be empty.
    std::function<void(const LogTable& table)> loaded;
};

struct BatchRequest {
    std::vector<std::filesystem::path> paths;  // files and folders, as given
    BatchFormat format = BatchFormat::text;
    std::optional<double> capacity;            // nominal, in А·ч, for the cycles' rates
    // One file's report as a call for it alone writes it (the text modes, or
    // --json for the JSON Lines), its exit code; how its load went into `notes`.
    std::function<int(const std::filesystem::path& file, std::ostream& out, std::ostream& err, LoadNotes& notes)>
        report_file;
    // Reads and checks one file as a call for it alone does (the tables), its
    // exit code; the table goes to notes.loaded.
    std::function<int(const std::filesystem::path& file, std::ostream& err, LoadNotes& notes)> load_file;
    // Where the progress goes (stderr when it is a terminal); none: no progress.
    std::ostream* progress = nullptr;
    std::size_t files_at_once = 0;             // at most this many files read at a time; 0: one per core
};

// The files a list of paths names, in its order: a file as it is; a folder's
// regular files (not its folders') whose names end in .csv, .txt, .tsv, .mpt
// or three digits, in byte order of the names. A folder that cannot be listed
// stands for itself (reading it then fails as reading a folder does).
std::vector<std::filesystem::path> batch_files(const std::vector<std::filesystem::path>& paths);

// Reports every file; one that fails never stops the others. The biggest are
// read first, at most one per core at a time, each file's reading getting
// the cores no other file is using. Returns exit_ok when every file's report
// was written, else the highest of the files' exit codes.
int run_batch(const BatchRequest& request, std::ostream& out, std::ostream& err);

}  // namespace logview::report
