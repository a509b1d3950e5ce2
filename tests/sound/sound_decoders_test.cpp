// Each decoder on a small fixture, and the bad files every channel must survive.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/sound_files.h"
#include "tests/sound/sound_fixtures.h"

namespace vantrelle::testing {
namespace {

// Takes mono samples only, since the channel count is fixed at 1.
std::string Encoded(platform::SoundEncoding encoding, int rate, const std::vector<int16_t>& mono) {
    platform::PcmSound pcm{rate, 1, mono};
    std::string error;
    const std::vector<uint8_t> bytes = platform::EncodeSound(pcm, encoding, 7, error);
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
    // failure an empty string goes back, and the caller's run carries on with an empty file.
    EXPECT_FALSE(bytes.empty()) << error;
    return std::string(bytes.begin(), bytes.end());
}

TEST(SoundDecoders, EveryFormatPlaysOnItsChannels) {
    // 22050 frames last half a second, which outlasts the window measured below.
    const std::vector<int16_t> sine = Sine(22050, kRate, 440, 12000);
    struct Case {
        const char* file;
        std::string bytes;
        const char* command;
    } cases[] = {
        {"a.ogg", Encoded(platform::SoundEncoding::OggVorbis, kRate, sine), "bgm"},
        {"a.flac", Encoded(platform::SoundEncoding::Flac, kRate, sine), "bgm"},
        {"a.mp3", Encoded(platform::SoundEncoding::Mp3, kRate, sine), "bgm"},
        {"b.ogg", Encoded(platform::SoundEncoding::OggVorbis, kRate, sine), "dwave 1,"},
        {"adpcm.wav", Encoded(platform::SoundEncoding::WavImaAdpcm, kRate, sine), "dwave 1,"},
        {"eight.wav", WavBytes(kRate, 1, sine, 8), "dwave 1,"},
        {"low.wav", WavBytes(22050, 1, Sine(11025, 22050, 440, 12000)), "dwave 1,"},
        {"wave.wav", WavBytes(kRate, 1, sine), "wave"},
        {"song.mid", MidiBytes(400), "play"},
    };
    // Lossy codecs change single samples, so the level over a stretch is compared instead of exact
    // values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GameFolder game;
        game.WriteBytes(c.file, c.bytes);
        const SoundRun r = RunWithAudio(game, std::string(c.command) + " \"" + c.file + "\"\nwait 600");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        const size_t start = FrameAt(kGameStartMs);
        // Silence before the game block shows that the measured sound comes from the command.
        EXPECT_EQ(r.audio.Peak(0, start), 0);
        // Half a second of a 440 Hz tone: its level shows between 0.1 and 0.4 s, whatever the codec's delay.
        const double rms = r.audio.Rms(start + FrameAt(100), start + FrameAt(400));
        // A synthesizer's loudness depends on its instrument, so MIDI only has to be clearly
        // audible. A sine of amplitude 12000 has an RMS of about 8485, and the other formats may
        // differ from it by 1200.
        if (std::string(c.command) == "play") EXPECT_GT(rms, 200.0);
        else EXPECT_NEAR(rms, 12000 / std::sqrt(2.0), 1200.0);
    }
}

// The damaged WAVs are cut or patched at fixed offsets in what WavBytes builds: the format
// record's size at 16, the record at 20 to 35, the data chunk at 36, its size at 40 and the
// samples from 44. A change to that layout changes what these cases test.
TEST(SoundDecoders, BadFilesPlaySilenceAndTheGameGoesOn) {
    const std::string wav = WavBytes(kRate, 1, Flat(4410, 5000));
    std::string hugeData = wav;
    hugeData[40] = hugeData[41] = hugeData[42] = char(0xFF);  // "data" claims 4 GB
    // Bytes 40 to 43 hold the size low byte first, so it now reads 0x7FFFFFFF, the largest signed
    // 32-bit value, while only 8820 bytes follow. The decoder has to limit it to what is there.
    hugeData[43] = char(0x7F);
    std::string shortFormat = wav;
    // The record's bytes stay in place, so a reader that trusts the size looks for the next chunk
    // at 28, in the middle of the record.
    shortFormat[16] = 8;  // a format record of 8 bytes
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* command;
        bool sound;  // what the file still holds plays
    } cases[] = {
        {"empty WAV", "e.wav", "", "dwave 1,", false},
        {"header cut inside fmt", "t.wav", wav.substr(0, 30), "dwave 1,", false},
        {"no data chunk", "n.wav", wav.substr(0, 36), "dwave 1,", false},
        {"short format record", "s.wav", shortFormat, "dwave 1,", false},
        {"bogus bytes", "b.wav", std::string(300, '\x5A'), "dwave 1,", false},
        {"data size beyond the file", "h.wav", hugeData, "dwave 1,", true},
        {"samples cut short", "c.wav", wav.substr(0, 44 + 2000), "dwave 1,", true},
        {"corrupt Ogg on a channel", "x.ogg", "OggS" + std::string(200, '\x01'), "dwave 1,", false},
        {"corrupt Ogg music", "x.ogg", "OggS" + std::string(200, '\x01'), "bgm", false},
        {"corrupt MP3 music", "x.mp3", std::string(500, '\xFF'), "bgm", false},
        {"empty music file", "x.ogg", "", "bgm", false},
        {"bogus wave channel file", "w.wav", std::string(100, '\x33'), "wave", false},
        {"MIDI the synthesizer refuses", "r.mid", "MThd" + std::string(40, '\x00'), "play", false},
        {"MIDI that is no MIDI", "z.mid", std::string(64, 'z'), "play", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteBytes(c.file, c.bytes);
        const SoundRun r = RunWithAudio(game, std::string(c.command) + " \"" + c.file + "\"\nwait 200");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        // A damaged file that still holds samples has to play them: the one cut at 2000 data bytes
        // keeps 1000 frames.
        EXPECT_EQ(r.audio.Peak(0, r.audio.Frames()) != 0, c.sound);
        // The output has to cover the full wait, which shows that the script ran on after the bad
        // file.
        EXPECT_GE(r.audio.Frames(), FrameAt(kGameStartMs + 200));
    }
}

// nodv covers more than the dv commands: with it a missing dwave file is passed over as well.
TEST(SoundDecoders, AMissingFileIsReportedUnlessTheGameSaysOtherwise) {
    struct Case {
        const char* define;
        const char* command;
        bool reported;
    } cases[] = {
        {"", "dwave 1,\"none.wav\"", true},
        {"", "bgm \"none.ogg\"", true},
        {"", "wave \"none.wav\"", true},
        {"", "play \"none.mid\"", true},
        {"", "loopbgm \"none.wav\",\"none2.wav\"", true},
        {"", "dvnone", true},
        {"nodv", "dvnone", false},
        {"nodv", "dwave 2,\"none.wav\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.define) + " / " + c.command);
        GameFolder game;
        game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\n" + c.command + "\nend\n");
        const EngineRun run = RunEngineHeadless(game);
        // The exit status and the message are checked against the same flag, so a run that fails
        // for another reason, or that reports the file but exits with 0, does not pass.
        EXPECT_EQ(run.exitStatus != 0, c.reported) << run.stderrText;
        EXPECT_EQ(run.stderrText.find("を開けません。") != std::string::npos, c.reported) << run.stderrText;
    }
}

TEST(SoundDecoders, OnlyMidAsWrittenIsMidi) {
    GameFolder game;
    // The folder holds a valid MIDI image under exactly the name the script uses, so the refusal
    // comes from the capital letters of the extension and not from a missing or broken file.
    game.WriteBytes("SONG.MID", MidiBytes(300));
    game.Write("0.txt", "*define\ngame\n*start\nplay \"SONG.MID\"\nend\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_NE(run.stderrText.find("ファイルSONG.MIDを開けません。"), std::string::npos) << run.stderrText;
}

}  // namespace
}  // namespace vantrelle::testing
