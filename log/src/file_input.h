#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace logview {

// A log file opened for reading with plain read() calls: unlike a memory map,
// a file that shrinks while it is read just ends early instead of faulting.
// Failures throw LoadFailure naming the path and the system's reason.
class FileInput {
public:
    explicit FileInput(const std::filesystem::path& path);
    ~FileInput();
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    // Fills `buffer` with up to `capacity` bytes; fewer only at the end of the file, 0 there.
    std::size_t read(char* buffer, std::size_t capacity);
    // Back to the first byte, for a second pass over the same open file.
    void rewind();
    // The size when the file was opened.
    std::uint64_t size() const noexcept { return size_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    // "'<path>'" for messages.
    std::string quoted_path() const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace logview
