// The yardstick that bench figures are judged against: the plainest single
// thread that reads a log's current column (map the file, split at commas and
// line feeds, std::from_chars). The machine's speed swings from hour to hour;
// a figure divided by this one, run in the same spell, does not.
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: yardstick FILE\nprints the rows read and the sum of the current column\n", stderr);
        return 64;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_size == 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string_view text(static_cast<const char*>(mapped), size);

    // Which field of a row is the current: its place in the header line.
    const std::size_t header_end = text.find('\n');
    const std::string_view header = text.substr(0, header_end);
    std::size_t column = 0;
    for (std::size_t at = 0, field = 0;; ++field) {
        const std::size_t comma = header.find(',', at);
        std::string_view name = header.substr(at, comma - at);
        if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
        // A cycler's export (log_gen --cycler) names its current so.
        if (name == "current_A" || name == "Current") {
            column = field;
            break;
        }
        if (comma == std::string_view::npos) {
            std::fputs("no current_A column\n", stderr);
            return 1;
        }
        at = comma + 1;
    }

    double sum = 0.0;
    std::size_t rows = 0;
    const char* p = text.data() + (header_end == std::string_view::npos ? size : header_end + 1);
    const char* const end = text.data() + size;
    while (p < end) {
        std::size_t field = 0;
        const char* start = p;
        while (p < end && *p != '\n') {
            if (*p == ',') {
                if (field == column) break;
                ++field;
                start = p + 1;
            }
            ++p;
        }
        if (field == column) {
            double value = 0.0;
            if (std::from_chars(start, p, value).ec == std::errc()) sum += value;
        }
        while (p < end && *p != '\n') ++p;
        ++p;
        ++rows;
    }
    ::munmap(mapped, size);
    ::close(fd);
    std::printf("%zu rows, sum of currents %.3f\n", rows, sum);
    return 0;
}
