// Most-significant-first bit streams over bytes: the reader and writer that the LZSS and spb codecs share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vantrelle {

// Reads bits, most significant first, from a borrowed byte span (which must outlive the reader), through a
// 64-bit window refilled several bytes at a time. Never reads outside the span.
class BitSource {
public:
    explicit BitSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Makes `count` (0..32) bits available; false when the stream holds fewer.
    bool Have(int count) {
        if (available_ < count) Refill();
        return available_ >= count;
    }
    // Takes `count` (0..32) bits made available by Have.
    uint32_t Take(int count) {
        available_ -= count;
        return uint32_t((window_ >> available_) & ((uint64_t(1) << count) - 1));
    }
    // Takes `count` (0..32) bits into `value`; false, taking nothing, when the stream holds fewer.
    bool Take(int count, uint32_t& value) {
        if (!Have(count)) return false;
        value = Take(count);
        return true;
    }

private:
    // Bits above `available_` are spent, so shifting them out of the window loses nothing.
    void Refill() {
        while (available_ <= 56 && next_ < bytes_.size()) {
            window_ = (window_ << 8) | bytes_[next_++];
            available_ += 8;
        }
    }

    std::span<const uint8_t> bytes_;
    size_t next_ = 0;
    uint64_t window_ = 0;
    int available_ = 0;
};

// Writes bits, most significant first, into a growing byte vector; Finish pads the last byte with zero bits.
class BitSink {
public:
    // Appends the low `count` (0..32) bits of `value`.
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = uint8_t((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) {
                bytes_.push_back(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }
    // The bytes written so far; the sink is empty afterwards.
    std::vector<uint8_t> Finish() {
        if (used_ > 0) bytes_.push_back(uint8_t(current_ << (8 - used_)));
        used_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

}  // namespace vantrelle
