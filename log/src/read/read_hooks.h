#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "log/read/log_reader.h"

namespace logview {

// Places in a read where a test changes the file, so that a file changing
// while it is read is one deterministic run, and the chunk length to read
// with. With hooks the chunks are parsed one after another on one worker.
struct ReadHooks {
    std::size_t rows_per_chunk = chunk_size;
    std::function<void()> after_count;                   // counted, nothing parsed yet
    std::function<void(std::size_t chunk)> after_chunk;  // chunk k parsed, chunk k + 1 not read yet
    // The file's marks as the reader is told them: a file system whose clock
    // is coarser than the writes gives the same times to two versions.
    std::function<FileMark(const FileMark& told)> marks_seen;
    SkipBadRows* skip_bad_rows = nullptr;  // rows skipped as read_log(..., SkipBadRows&) skips them
};

// read_log and stream_log_numbers with hooks into their steps.
LogTable read_log(const std::filesystem::path& path, const ProgressSink& sink, const ReadHooks& hooks);
StreamedLog stream_log_numbers(const std::filesystem::path& path, const RowsSink& rows, const ReadHooks& hooks);

}  // namespace logview
