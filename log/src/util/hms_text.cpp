#include "log/util/hms_text.h"

#include <charconv>
#include <cmath>

namespace logview {

std::string format_hms(std::uint64_t seconds) {
    char text[32];
    char* end = std::to_chars(text, text + 24, seconds / 3600).ptr;
    const auto minutes = static_cast<unsigned>(seconds / 60 % 60), rest = static_cast<unsigned>(seconds % 60);
    for (const char c : {':', static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), ':',
                         static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)})
        *end++ = c;
    return std::string(text, end);
}

std::string format_hms(double seconds) {
    if (seconds >= 1e15) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, static_cast<std::size_t>(seconds / 3600)).ptr) +
               ":…";
    }
    return format_hms(static_cast<std::uint64_t>(std::round(seconds)));
}

}  // namespace logview
