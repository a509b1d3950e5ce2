// The byte layout shared by save slots and the records kept across runs: little-endian 32-bit integers and
// NUL-ended strings, written whole and read back without ever reading past the end of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle {

// Appends fields to a growable buffer. The buffer is kept between uses so that a snapshot taken at every
// page start reuses its memory.
class RecordWriter {
public:
    void Clear() { bytes_.clear(); }
    void Int(int32_t value) {
        const uint32_t v = uint32_t(value);
        const uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes_.insert(bytes_.end(), le, le + 4);
    }
    // The string's bytes up to its first NUL (a NUL inside would end the field when read), then one NUL.
    void String(std::string_view text) {
        const size_t nul = text.find('\0');
        if (nul != std::string_view::npos) text = text.substr(0, nul);
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    void Truncate(size_t size) { bytes_.resize(size); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads fields from borrowed bytes. Past the end, an integer is 0 and a string is empty, and `Short()`
// tells that the data ran out, so a caller can refuse a damaged file instead of loading zeros.
class RecordReader {
public:
    explicit RecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    int32_t Int() {
        if (bytes_.size() - pos_ < 4) {
            pos_ = bytes_.size();
            shortRead_ = true;
            return 0;
        }
        const uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 | uint32_t(bytes_[pos_ + 2]) << 16 |
                           uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return int32_t(v);
    }
    // A string field that fills an engine field of `capacity` bytes (its NUL included): the text stops at
    // its NUL or at the end of the data and is cut to capacity - 1 bytes. capacity 0: no limit.
    std::string String(size_t capacity = 0) {
        size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != 0) ++end;
        std::string text(reinterpret_cast<const char*>(bytes_.data()) + pos_, end - pos_);
        if (end >= bytes_.size()) {
            shortRead_ = true;
            pos_ = bytes_.size();
        } else {
            pos_ = end + 1;
        }
        if (capacity > 0 && text.size() > capacity - 1) text.resize(capacity - 1);
        return text;
    }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // True once a field was cut off by the end of the data.
    bool Short() const { return shortRead_; }
    size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool shortRead_ = false;
};

}  // namespace vantrelle
