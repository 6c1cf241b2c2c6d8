#pragma once

#include <cstdint>
#include <string>

namespace logview {

// Whole seconds as H:MM:SS, hours without a limit: "0:00:05", "27:46:40".
std::string format_hms(std::uint64_t seconds);

// `seconds` (finite, not negative) rounded to the nearest whole second as
// H:MM:SS: 599.99 s reads "0:10:00", as a reader would say it. From 1e15 s
// on, where a double no longer holds every whole second, only the hours:
// "H:…".
std::string format_hms(double seconds);

}  // namespace logview
