#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logview {

// Checks UTF-8 one byte at a time across buffer ends (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
class Utf8Validator {
public:
    // False when `byte` cannot come next in valid UTF-8.
    bool accept(std::uint8_t byte) noexcept {
        if (need_ == 0) {
            if (byte < 0x80) return true;
            lead_ = byte;
            lo_ = 0x80;
            hi_ = 0xBF;
            if (byte >= 0xC2 && byte <= 0xDF) {
                need_ = 1;
            } else if (byte == 0xE0) {
                need_ = 2;
                lo_ = 0xA0;
            } else if (byte == 0xED) {
                need_ = 2;
                hi_ = 0x9F;
            } else if (byte >= 0xE1 && byte <= 0xEF) {
                need_ = 2;
            } else if (byte == 0xF0) {
                need_ = 3;
                lo_ = 0x90;
            } else if (byte >= 0xF1 && byte <= 0xF3) {
                need_ = 3;
            } else if (byte == 0xF4) {
                need_ = 3;
                hi_ = 0x8F;
            } else {
                return false;
            }
            return true;
        }
        if (byte < lo_ || byte > hi_) return false;
        --need_;
        lo_ = 0x80;
        hi_ = 0xBF;
        return true;
    }
    // True between characters, false inside a multi-byte sequence.
    bool complete() const noexcept { return need_ == 0; }
    // Inside a sequence: its first byte, and how many of its bytes came so far.
    std::uint8_t lead() const noexcept { return lead_; }
    std::uint8_t taken() const noexcept {
        const std::uint8_t length = lead_ >= 0xF0 ? 4 : lead_ >= 0xE0 ? 3 : 2;
        return static_cast<std::uint8_t>(length - need_);
    }

private:
    std::uint8_t need_ = 0;
    std::uint8_t lo_ = 0x80;
    std::uint8_t hi_ = 0xBF;
    std::uint8_t lead_ = 0;
};

// The length of the valid UTF-8 character starting at text[i], or 0 when
// text[i] does not start one (a stray byte, or a character cut off).
inline std::size_t utf8_length(std::string_view text, std::size_t i) noexcept {
    Utf8Validator check;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (!check.accept(static_cast<std::uint8_t>(text[k]))) return 0;
        if (check.complete()) return k + 1 - i;
    }
    return 0;
}

// The largest end not after `end` that cuts `text` between characters: no
// continuation byte is left without its lead.
inline std::size_t character_boundary(std::string_view text, std::size_t end) noexcept {
    if (end >= text.size()) return text.size();
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace logview
