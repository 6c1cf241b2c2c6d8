#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace logview {

// A noun's three Russian forms by the count they follow: 1 строка, 2 строки, 5 строк.
struct RussianNoun {
    std::string_view one;   // 1, 21, 101 …
    std::string_view few;   // 2–4, 22–24 …
    std::string_view many;  // 0, 5–20, 25–30, 111–114 …
};

inline constexpr RussianNoun rows_noun{"строка", "строки", "строк"};
// After "из", "от", "без": из 1 строки, из 2 строк, из 5 строк.
inline constexpr RussianNoun rows_genitive_noun{"строки", "строк", "строк"};

// The form of `noun` that follows `count`.
std::string_view plural_form(std::uint64_t count, const RussianNoun& noun) noexcept;

// "2 строки": the count and the noun in the form that follows it.
std::string count_of(std::uint64_t count, const RussianNoun& noun);

}  // namespace logview
