// Sound files through the system's decoder library: whole-file and streaming decoding of WAV (every encoding),
// Ogg Vorbis, FLAC and MP3 into signed 16-bit PCM, and the Ogg Vorbis writer the demo builder uses.
//
// Every call is made from one thread at a time per object; the engine opens files on the main thread and
// the audio thread reads streams while the mixer's lock is held. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantrelle::platform {

// Interleaved signed 16-bit samples.
struct PcmSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // frames × channels
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// A decoder pulled block by block.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    // Fills `out` (a whole number of frames) from the current position; returns the frames written, 0 at
    // the end (and after a decoding fault, which ends the sound early).
    virtual size_t Read(std::span<int16_t> out) = 0;
    // Back to the first frame; false when the decoder cannot go back (the sound then ends).
    virtual bool Rewind() = 0;
};

// Opens `path` (a host path) for streaming. nullptr with `error` set when the file is missing, empty, not a
// sound file the library knows, or declares a layout outside 1..8 channels and 1,000..384,000 Hz.
std::unique_ptr<SoundStream> OpenSoundStream(const std::string& path, std::string& error);

// Decodes the whole file into `out`, at most `maxFrames` frames (the rest of a longer file is dropped).
// False with `error` set as OpenSoundStream fails; a file whose data is cut short yields what decoded.
bool DecodeSoundFile(const std::string& path, size_t maxFrames, PcmSound& out, std::string& error);

enum class SoundEncoding { OggVorbis, Flac, Mp3, WavImaAdpcm };

// The file image of `sound` (1 or 2 channels) in `encoding`. The library gives each Ogg stream a random
// serial number; `serial` replaces it on every page (with the page checksums made again), so the same
// samples always make the same bytes. Empty with `error` set on failure.
std::vector<uint8_t> EncodeSound(const PcmSound& sound, SoundEncoding encoding, uint32_t serial, std::string& error);

// Writes the Ogg Vorbis image of `sound` (see EncodeSound) to a temporary name and renames it.
bool WriteOggVorbis(const std::string& path, const PcmSound& sound, uint32_t serial, std::string& error);

}  // namespace vantrelle::platform
