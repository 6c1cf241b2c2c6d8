#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace logview {

// A 64-bit hash of bytes, to tell whether bytes read once are still the same
// when read again; not for adversaries. Each 8 bytes, mixed with a key that
// moves on with their place, add the product of their halves to one of four
// sums (no step waits for the one before), so that hashing what the reader
// parses costs a few per cent of the parse. Bytes may come in pieces: the
// hash of the pieces added in order is that of their concatenation.
class ByteHasher {
public:
    void add(std::string_view bytes) noexcept {
        size_ += bytes.size();
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        if (held_ > 0) {
            const std::size_t take = std::min(left, block - held_);
            std::memcpy(pending_ + held_, p, take);
            held_ += take, p += take, left -= take;
            if (held_ < block) return;
            add_block(pending_);
            held_ = 0;
        }
        for (; left >= block; p += block, left -= block) add_block(p);
        std::memcpy(pending_, p, left);
        held_ = left;
    }

    std::uint64_t value() const noexcept {
        std::uint64_t sums[4] = {sums_[0], sums_[1], sums_[2], sums_[3]};
        std::uint64_t key = key_;
        const char* p = pending_;
        std::size_t left = held_;
        for (int lane = 0; left > 0; lane = (lane + 1) % 4, key += odd) {
            std::uint64_t word = 0;
            const std::size_t take = left < 8 ? left : 8;
            std::memcpy(&word, p, take);
            mix(sums, lane, word, key);
            p += take;
            left -= take;
        }
        std::uint64_t hash = size_ * odd;
        for (const std::uint64_t sum : sums) {
            hash = std::rotl(hash ^ sum, 29) * mixer;
            hash ^= hash >> 32;
        }
        return hash;
    }

private:
    static constexpr std::size_t block = 32;
    static constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ULL;
    static constexpr std::uint64_t mixer = 0xC2B2AE3D27D4EB4FULL;

    static void mix(std::uint64_t (&sums)[4], int lane, std::uint64_t word, std::uint64_t lane_key) noexcept {
        const std::uint64_t mixed = word ^ lane_key;
        sums[lane] += (mixed & 0xFFFFFFFFu) * (mixed >> 32);
        sums[lane ^ 1] += word;
    }

    void add_block(const char* p) noexcept {
        std::uint64_t words[4];
        std::memcpy(words, p, block);
        mix(sums_, 0, words[0], key_);
        mix(sums_, 1, words[1], key_ ^ 0x5555555555555555ULL);
        mix(sums_, 2, words[2], key_ + mixer);
        mix(sums_, 3, words[3], std::rotl(key_, 32));
        key_ += odd;
    }

    std::uint64_t sums_[4] = {odd, mixer, ~odd, ~mixer};
    std::uint64_t key_ = mixer;
    std::uint64_t size_ = 0;
    char pending_[block] = {};
    std::size_t held_ = 0;
};

inline std::uint64_t hash_bytes(std::string_view bytes) noexcept {
    ByteHasher hasher;
    hasher.add(bytes);
    return hasher.value();
}

}  // namespace logview
