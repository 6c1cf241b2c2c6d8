/*
 * Picks the Russian noun form that agrees with a number and writes the two together.
 */
#include "log/util/russian_plural.h"

namespace logview {

std::string_view plural_form(std::uint64_t count, const RussianNoun& noun) noexcept {
    const std::uint64_t last_two = count % 100;
    const std::uint64_t last = count % 10;
    // The teens go first: 12 ends in 2 yet takes `many`, while 22 takes `few`.
    if (last_two >= 11 && last_two <= 14) return noun.many;
    if (last == 1) return noun.one;
    if (last >= 2 && last <= 4) return noun.few;
    return noun.many;
}

std::string count_of(std::uint64_t count, const RussianNoun& noun) {
    return std::to_string(count) + " " + std::string(plural_form(count, noun));
}

}  // namespace logview
