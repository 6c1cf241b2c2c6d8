/*
 * Gives tests a real file on disk whose lifetime is that of a C++ object.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// A file with the given bytes in the system's temporary folder, removed at scope end.
class TempLog {
public:
    explicit TempLog(std::string_view bytes, std::string_view suffix = ".csv") {
        // The process id separates test programs running at once, the counter the files within
        // one.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("log_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + std::string(suffix));
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempLog() {
        // With an error code remove() reports failure without throwing, which would end the
        // program in a destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would remove the same file.
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
