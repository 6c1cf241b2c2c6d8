#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace logview {

// A 64-bit hash of `bytes`, to tell whether bytes read once are still the
// same when read again; not for adversaries. Each 8 bytes, mixed with a key
// that moves on with their place, add the product of their halves to one of
// four sums (no step waits for the one before), so that hashing what the
// reader parses costs a few per cent of the parse.
inline std::uint64_t hash_bytes(std::string_view bytes) noexcept {
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ULL;
    constexpr std::uint64_t mixer = 0xC2B2AE3D27D4EB4FULL;
    std::uint64_t sums[4] = {odd, mixer, ~odd, ~mixer};
    std::uint64_t key = mixer;
    const auto add = [&sums](int lane, std::uint64_t word, std::uint64_t lane_key) {
        const std::uint64_t mixed = word ^ lane_key;
        sums[lane] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
        sums[lane ^ 1] += word;
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 32; p += 32, left -= 32, key += odd) {
        std::uint64_t words[4];
        std::memcpy(words, p, 32);
        add(0, words[0], key);
        add(1, words[1], key ^ 0x5555555555555555ULL);
        add(2, words[2], key + mixer);
        add(3, words[3], std::rotl(key, 32));
    }
    for (int lane = 0; left > 0; lane = (lane + 1) % 4, key += odd) {
        std::uint64_t word = 0;
        const std::size_t take = left < 8 ? left : 8;
        std::memcpy(&word, p, take);
        add(lane, word, key);
        p += take;
        left -= take;
    }
    std::uint64_t hash = bytes.size() * odd;
    for (const std::uint64_t sum : sums) {
        hash = std::rotl(hash ^ sum, 29) * mixer;
        hash ^= hash >> 32;
    }
    return hash;
}

}  // namespace logview
