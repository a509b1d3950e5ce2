// Sound files through libsndfile: streams, whole-file decoding and the Ogg Vorbis writer.
#include "platform/sound_files.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/file_writer.h"

namespace vantrelle::platform {
namespace {

// OpenSoundStream checks these limits before it builds a stream, so the division by the channel
// count in Read never meets a zero.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Owns the open handle it is given and closes it in the destructor; a copy would close the same
// handle twice, so copying is deleted.
class SndfileStream final : public SoundStream {
public:
    SndfileStream(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
    ~SndfileStream() override { sf_close(file_); }
    SndfileStream(const SndfileStream&) = delete;
    SndfileStream& operator=(const SndfileStream&) = delete;

    int SampleRate() const override { return info_.samplerate; }
    int Channels() const override { return info_.channels; }
    size_t Read(std::span<int16_t> out) override {
        // The division drops a partial frame: 7 stereo samples of room ask for 3 frames. A span
        // shorter than one frame reads nothing.
        const sf_count_t frames = sf_count_t(out.size() / size_t(info_.channels));
        if (frames <= 0 || failed_) return 0;
        const sf_count_t got = sf_readf_short(file_, out.data(), frames);
        if (got < 0) {
            // The fault sticks: later reads return 0 without calling the decoder until Rewind
            // clears the flag.
            failed_ = true;
            return 0;
        }
        return size_t(got);
    }
    bool Rewind() override {
        failed_ = false;
        // sf_seek returns the new frame offset, or -1 on failure, so only 0 means the start was
        // reached.
        return sf_seek(file_, 0, SEEK_SET) == 0;
    }

private:
    SNDFILE* file_;
    SF_INFO info_;
    bool failed_ = false;
};

// libsndfile's virtual I/O over a growing byte vector, for writing into memory.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    // May lie past the end of `bytes` after a seek; MemoryRead then returns 0 and MemoryWrite
    // fills the gap with zeros.
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Any other `whence` counts from the start. With 100 bytes held, SEEK_END and an offset of -4
    // give position 96.
    sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? sf_count_t(f->bytes.size()) : 0;
    const sf_count_t target = base + offset;
    if (target < 0) return -1;
    f->position = target;
    return target;
}
sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(f->bytes.size());
    if (f->position >= size || count <= 0) return 0;
    const sf_count_t n = std::min(count, size - f->position);
    std::memcpy(ptr, f->bytes.data() + f->position, size_t(n));
    f->position += n;
    return n;
}
sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    if (count <= 0) return 0;
    const size_t end = size_t(f->position + count);
    // Grows only when the write passes the end, so going back to patch a header overwrites in
    // place and keeps what follows. With 100 bytes held, 10 bytes written at 96 make the size 106.
    if (f->bytes.size() < end) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->position, ptr, size_t(count));
    f->position += count;
    return count;
}
sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0.
uint32_t OggCrc(std::span<const uint8_t> bytes) {
    // Built once, on the first call. Each entry is its index, placed in the top byte, after eight
    // polynomial steps: index 1 reaches the top bit after seven shifts, and the eighth leaves
    // 0x04C11DB7.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (uint8_t b : bytes) crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF];
    return crc;
}

// Gives every Ogg page of `bytes` the serial number `serial` and a checksum made again. False when the
// bytes are not a sequence of whole pages.
bool SetOggSerial(std::vector<uint8_t>& bytes, uint32_t serial) {
    size_t at = 0;
    while (at < bytes.size()) {
        // The fixed page header is 27 bytes, and its size is checked before any field is read. A
        // false return can leave earlier pages already changed, so the caller must discard the
        // bytes.
        if (bytes.size() - at < 27 || std::memcmp(&bytes[at], "OggS", 4) != 0) return false;
        const size_t segments = bytes[at + 26];
        if (bytes.size() - at < 27 + segments) return false;
        size_t body = 0;
        // The body length is the sum of the segment table: two segments of 255 and 10 make a body
        // of 265 and a page of 27 + 2 + 265 = 294 bytes.
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const size_t length = 27 + segments + body;
        if (bytes.size() - at < length) return false;
        for (int i = 0; i < 4; ++i) bytes[at + 14 + size_t(i)] = uint8_t(serial >> (8 * i));
        // The checksum is defined over the page with its own field zeroed, and it covers the
        // serial, so both must be in place before OggCrc runs.
        std::memset(&bytes[at + 22], 0, 4);
        const uint32_t crc = OggCrc(std::span(bytes).subspan(at, length));
        for (int i = 0; i < 4; ++i) bytes[at + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
        at += length;
    }
    return true;
}

}  // namespace

std::unique_ptr<SoundStream> OpenSoundStream(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate) {
        // No stream object owns the handle yet, so it has to be closed by hand here.
        sf_close(file);
        error = "unsupported sample layout";
        return nullptr;
    }
    return std::make_unique<SndfileStream>(file, info);
}

bool DecodeSoundFile(const std::string& path, size_t maxFrames, PcmSound& out, std::string& error) {
    auto stream = OpenSoundStream(path, error);
    if (!stream) return false;
    out.sampleRate = stream->SampleRate();
    out.channels = stream->Channels();
    out.samples.clear();
    // The header's frame count is not trusted for the allocation: the samples grow as they decode.
    constexpr size_t kBlockFrames = 16384;
    std::vector<int16_t> block(kBlockFrames * size_t(out.channels));
    size_t frames = 0;
    while (frames < maxFrames) {
        // A limit of 20000 frames gives requests of at most 16384 and then 3616.
        const size_t want = std::min(kBlockFrames, maxFrames - frames);
        const size_t got = stream->Read(std::span(block).first(want * size_t(out.channels)));
        if (got == 0) break;
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + std::ptrdiff_t(got * size_t(out.channels)));
        frames += got;
    }
    return true;
}

std::vector<uint8_t> EncodeSound(const PcmSound& sound, SoundEncoding encoding, uint32_t serial, std::string& error) {
    if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate < 8000) {
        error = "the encoders take 1 or 2 channels at 8000 Hz or more";
        return {};
    }
    MemoryFile memory;
    // The callbacks reach `memory` through the user pointer, so it must stay in place until
    // sf_close returns.
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    switch (encoding) {
    case SoundEncoding::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case SoundEncoding::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case SoundEncoding::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
    case SoundEncoding::WavImaAdpcm: info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM; break;
    }
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return {};
    }
    // In blocks: the Vorbis encoder takes one whole write into a buffer on the stack.
    constexpr sf_count_t kBlockFrames = 4096;
    const sf_count_t frames = sf_count_t(sound.Frames());
    bool written = true;
    // `at` counts frames, so the sample offset is multiplied by the channels. 10000 frames go out
    // as 4096, 4096 and 1808; a short write stops the loop.
    for (sf_count_t at = 0; at < frames && written; at += kBlockFrames) {
        const sf_count_t n = std::min(kBlockFrames, frames - at);
        written = sf_writef_short(file, sound.samples.data() + at * sound.channels, n) == n;
    }
    // Closing lets the encoder write its last data through the callbacks, so `memory.bytes` is
    // complete only after this. It also comes before the failure return, which would otherwise
    // leak the handle.
    sf_close(file);
    if (!written) {
        error = "the encoder did not take every sample";
        return {};
    }
    if (encoding == SoundEncoding::OggVorbis && !SetOggSerial(memory.bytes, serial)) {
        error = "the encoder wrote something that is not Ogg pages";
        return {};
    }
    // A member of a local is not moved implicitly on return; without std::move the whole image
    // would be copied.
    return std::move(memory.bytes);
}

bool WriteOggVorbis(const std::string& path, const PcmSound& sound, uint32_t serial, std::string& error) {
    const std::vector<uint8_t> bytes = EncodeSound(sound, SoundEncoding::OggVorbis, serial, error);
    // An empty image means that encoding failed and `error` is already set, so no write is
    // attempted.
    return !bytes.empty() && WriteFileAtomically(path, bytes, error);
}

}  // namespace vantrelle::platform
