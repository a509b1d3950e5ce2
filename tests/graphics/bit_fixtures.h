// Hand-packed bit streams for the codec tests, written independently of the engine's own bit writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrelle::testing {

// Packs bit fields, most significant bit first, padding the last byte with zeros.
class BitFields {
public:
    // Appends the low `count` bits of `value`.
    BitFields& Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

}  // namespace vantrelle::testing
