// The save commands of the define and game blocks.
#include <algorithm>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/bmp_writer.h"
#include "persist/record_folder.h"
#include "persist/save_files.h"
#include "platform/clock_time.h"
#include "platform/file_status.h"

namespace vantrelle {
namespace {

// The logs move into the folder as the script spells it; the folder itself then loses one trailing '\'.
void CommandSavedir(EngineState& state) {
    std::string folder(ReadString(state));
    // Both log names are built before the trailing '\' is dropped. With "data\" they keep two
    // backslashes before the file name, while saveFolder becomes "data" and InSaveFolder adds its
    // own single separator.
    state.saves.fileLogName = folder + "\\Vantflog.dat";
    state.saves.labelLogName = folder + "\\Vantllog.dat";
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    state.saves.saveFolder = std::move(folder);
}

void CommandSavegame(EngineState& state) { SaveSlot(state, ReadExpression(state)); }

// The result of LoadSlot is not looked at: abortLine is set even when the slot is missing or
// damaged and the game stays as it was.
void CommandLoadgame(EngineState& state) {
    LoadSlot(state, ReadExpression(state));
    state.textOutput.abortLine = true;
}

// Uses the same lookup as LoadSlot, so a slot that exists only in the per-user folder counts as
// present. A 1 says that the file is there, not that its contents pass CheckSlot.
void CommandSavefileexist(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "エラー", "savefileexistの第一引数は数字変数です。");
    ReadComma(state);
    target = RecordPathForReading(state, SlotFileName(state, ReadExpression(state))) ? 1 : 0;
    ApplyIntLimits(state);
}

void CommandSavetime(EngineState& state) {
    const int32_t slot = ReadExpression(state);
    static constexpr const char* kMessages[4] = {"savedateの第二引数は数字変数です。", "savedateの第三引数は数字変数です。",
                                                 "savedateの第四引数は数字変数です。", "savedateの第五引数は数字変数です。"};
    int32_t* targets[4];
    // All four targets are read before the file is looked up, so the whole argument list is
    // consumed whether or not the slot exists.
    for (int k = 0; k < 4; ++k) {
        ReadComma(state);
        targets[k] = &ReadNumVarTarget(state, "構文エラー", kMessages[k]);
    }
    const std::optional<std::string> path = RecordPathForReading(state, SlotFileName(state, slot));
    // Status is empty both when no path was found and when StatFile fails on the path, so one test
    // below covers the two cases.
    const std::optional<platform::FileStatus> status = path ? platform::StatFile(*path) : std::nullopt;
    if (!status) {
        *targets[0] = 0;
    } else {
        // The file time is in nanoseconds and the conversion is handed whole seconds; the division
        // drops the fraction, so 1,500,000,000 becomes 1.
        const platform::DateTime when = platform::LocalDateTimeOf(status->modifiedNs / 1000000000);
        *targets[0] = when.month;
        *targets[1] = when.day;
        *targets[2] = when.hour;
        *targets[3] = when.minute;
    }
    ApplyIntLimits(state);
}

void CommandSaveon(EngineState& state) { state.saveSnapshotsOn = true; }
// Goes through SwitchSaveSnapshotsOff rather than just clearing the flag, so a snapshot still
// pending is serialized first and a later savegame can write it.
void CommandSaveoff(EngineState& state) { SwitchSaveSnapshotsOff(state); }

void CommandSavenumber(EngineState& state) { state.saves.slotCount = ReadExpression(state); }

// Takes three strings in a fixed order: save title, load title, slot label. Each is copied into
// its own std::string before the next one is read.
void CommandSavename(EngineState& state) {
    state.saves.saveTitle = std::string(ReadString(state));
    ReadComma(state);
    state.saves.loadTitle = std::string(ReadString(state));
    ReadComma(state);
    state.saves.slotLabel = std::string(ReadString(state));
}

// The screen shrunk (or stretched) to w × h, each pixel the average of the screen pixels it covers, as a
// halftone stretch gives it: a thumbnail for the game's own save screens.
void ShrinkAveraged(const Surface& source, Surface& dest) {
    const int sw = source.width, sh = source.height, dw = dest.width, dh = dest.height;
    for (int dy = 0; dy < dh; ++dy) {
        // Rows y0 up to but not including y1 feed this output row. Shrinking 480 rows to 120, dy =
        // 1 covers rows 4 to 7. Stretching 100 rows to 200, dy = 0 and dy = 1 both give y0 = 0 and
        // an end of 0, which the y0 + 1 minimum raises to 1, so both copy row 0. The product is
        // 64-bit so that it can't overflow an int.
        const int y0 = int(int64_t(dy) * sh / dh), y1 = std::max(y0 + 1, int(int64_t(dy + 1) * sh / dh));
        uint8_t* out = dest.Row(dy);
        for (int dx = 0; dx < dw; ++dx, out += 3) {
            const int x0 = int(int64_t(dx) * sw / dw), x1 = std::max(x0 + 1, int(int64_t(dx + 1) * sw / dw));
            uint32_t sum[3] = {0, 0, 0};
            for (int y = y0; y < std::min(y1, sh); ++y) {
                // Both surfaces are walked at three bytes a pixel, so the source must be 24-bit
                // like the one CommandGetscreenshot creates for the result.
                const uint8_t* p = source.Row(y) + size_t(x0) * 3;
                for (int x = x0; x < std::min(x1, sw); ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const uint32_t n = uint32_t(std::min(y1, sh) - y0) * uint32_t(std::min(x1, sw) - x0);
            // Adding n / 2 rounds to the nearest value instead of down: a sum of 10 over 4 pixels
            // gives 12 / 4 = 3. An empty source makes n 0, and the minimum of 1 then avoids a
            // division by zero and leaves the pixel black.
            for (int c = 0; c < 3; ++c) out[c] = uint8_t((sum[c] + n / 2) / std::max(n, 1u));
        }
    }
}

void CommandGetscreenshot(EngineState& state) {
    const int32_t w = ReadExpression(state);
    ReadComma(state);
    const int32_t h = ReadExpression(state);
    Surface& shot = state.saveScreenshot;
    // The previous shot is dropped before the size is checked, so a refused size leaves no picture
    // and a following savescreenshot writes nothing.
    shot.Reset();
    if (w < 1 || h < 1 || int64_t(w) * h * 3 > Surface::kMaxPixelBytes || !shot.CreateBlank(w, h, 24)) return;
    ShrinkAveraged(state.surfaces.display, shot);
}

// The name is read even when there is no shot, since the argument has to be consumed either way.
// With `keep` the shot stays in memory and can be written again under another name; without it the
// shot is released, even if writing failed.
void SaveScreenshot(EngineState& state, bool keep) {
    const std::string name(ReadString(state));
    if (!state.saveScreenshot.Empty()) WriteBmp(state, state.saveScreenshot, name);
    if (!keep) state.saveScreenshot.Reset();
}
void CommandSavescreenshot(EngineState& state) { SaveScreenshot(state, false); }
void CommandSavescreenshot2(EngineState& state) { SaveScreenshot(state, true); }
void CommandDeletescreenshot(EngineState& state) { state.saveScreenshot.Reset(); }

void CommandErrorsave(EngineState& state) { state.errorSave = true; }
void CommandNoloaderror(EngineState& state) { state.noLoadError = true; }

}  // namespace

// The block given with each name says where a script may use the command. savedir belongs to the
// define block alone, so the save folder is settled before the game block's savegame, loadgame and
// savefileexist build slot names from it.
void RegisterSaveCommands(CommandTable& table) {
    constexpr CommandBlock game = CommandBlock::Game, define = CommandBlock::Define, both = CommandBlock::Both;
    table.Register("savedir", define, CommandSavedir);
    table.Register("savegame", game, CommandSavegame);
    table.Register("loadgame", game, CommandLoadgame);
    table.Register("savefileexist", game, CommandSavefileexist);
    table.Register("savetime", both, CommandSavetime);
    // Define blocks of today's scripts use them too; there they change nothing the game block keeps.
    table.Register("saveon", both, CommandSaveon);
    table.Register("saveoff", both, CommandSaveoff);
    table.Register("savenumber", define, CommandSavenumber);
    table.Register("savename", define, CommandSavename);
    table.Register("getscreenshot", game, CommandGetscreenshot);
    table.Register("savescreenshot", game, CommandSavescreenshot);
    table.Register("savescreenshot2", game, CommandSavescreenshot2);
    table.Register("deletescreenshot", game, CommandDeletescreenshot);
    table.Register("errorsave", define, CommandErrorsave);
    table.Register("noloaderror", define, CommandNoloaderror);
}

}  // namespace vantrelle
