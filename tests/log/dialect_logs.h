#pragma once

#include <algorithm>
#include <string>

// One log in a dialect: `separator` between fields and `decimal_point` in its
// numbers. CRLF ends; quoted notes with both separators, line breaks and
// doubled quotes; missing and quoted numbers; charge, discharge and rest.
inline std::string log_in_dialect(char separator, char decimal_point, int rows) {
    const auto number = [decimal_point](int whole, int hundredths) {
        std::string text = std::to_string(whole) + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
        std::replace(text.begin(), text.end(), '.', decimal_point);
        return text;
    };
    const std::string sep(1, separator);
    std::string text = "elapsed_hms" + sep + "current_A" + sep + "note" + sep + "temperature_C" + sep + "timestamp_ms\r\n";
    for (int i = 0; i < rows; ++i) {
        const int phase = (i / 300) % 3;  // charge, discharge, rest
        const int current = phase == 0 ? 1 + i % 7 : phase == 1 ? -(1 + i % 5) : 0;
        const auto two_digits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
        text += std::to_string(i / 3600) + ":" + two_digits(i / 60 % 60) + ":" + two_digits(i % 60);
        text += sep + (i % 97 == 0 ? std::string("N/A") : number(current, phase == 2 ? 0 : i % 100)) + sep;
        text += i % 11 == 0 ? "\"a;b,\r\nc \"\"q\"\"\"" : i % 13 == 0 ? "" : "n" + std::to_string(i);
        const std::string temperature = number(20 + i % 9, i % 37);
        text += sep + (i % 89 == 0 ? "\"" + temperature + "\"" : temperature) + sep;
        text += std::to_string(1765003600000LL + 1000LL * i) + "\r\n";
    }
    return text;
}
