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
        const double hours = std::floor(seconds / 3600);
        char text[400];  // the hours of the largest double
        // A whole number of hours that no 64-bit integer holds is written as the double it is.
        const char* end = hours < 0x1p64 ? std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(hours)).ptr
                                         : std::to_chars(text, text + sizeof text, hours, std::chars_format::fixed).ptr;
        return std::string(static_cast<const char*>(text), end) + ":…";
    }
    return format_hms(static_cast<std::uint64_t>(std::round(seconds)));
}

}  // namespace logview
