// The later dialect's commands that today's scripts use: language, addkinsoku and bgcopy (saveon and saveoff,
// accepted in either block, live with the save commands).
#include <cstring>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "graphics/scene.h"

namespace vantrelle {

namespace {

// language english|japanese: english lays out every half-width display line as English text.
void CommandLanguage(EngineState& state) {
    std::string word;
    if (IsStringQuote(SkipBlanks(state)) || SkipBlanks(state) == '$') {
        for (char c : ReadString(state)) word.push_back(char(AsciiLower(uint8_t(c))));
    } else {
        TokenBuffer token;
        ReadToken(state, token);
        word = token;
    }
    if (word == "english") state.text.languageEnglish = true;
    else if (word == "japanese") state.text.languageEnglish = false;
    else ReportError(state, "エラー", "languageの引数はenglishかjapaneseです。");
}

// addkinsoku "no start","no end": two-byte characters added to the line-breaking rules.
void CommandAddkinsoku(EngineState& state) {
    constexpr size_t kMaxKinsokuBytes = 512;
    TextState& text = state.text;
    const std::string_view noStart = ReadString(state);
    if (text.kinsokuNoStart.size() + noStart.size() <= kMaxKinsokuBytes) text.kinsokuNoStart.append(noStart);
    ReadComma(state);
    const std::string_view noEnd = ReadString(state);
    if (text.kinsokuNoEnd.size() + noEnd.size() <= kMaxKinsokuBytes) text.kinsokuNoEnd.append(noEnd);
}

// bgcopy: what the window shows becomes the background picture.
void CommandBgcopy(EngineState& state) {
    ScreenSurfaces& surfaces = state.surfaces;
    const int w = state.screen.width, h = state.screen.height;
    Surface& background = surfaces.background;
    if (background.width != w || background.height != h || background.bitCount != 24 ||
        background.paletteEntries != 0) {
        background.Reset();
        background.CreateBlank(w, h, 24);
    }
    background.BitBlt(0, 0, w, h, surfaces.display, 0, 0);
    background.transMode = ModeCopy;
    state.scene.bgName.clear();
    state.scene.bgOffsetX = -1;
    AddDirty(state, 0, 0, w, h);
}

}  // namespace

void RegisterDialectCommands(CommandTable& table) {
    table.Register("language", CommandBlock::Define, CommandLanguage);
    table.Register("addkinsoku", CommandBlock::Define, CommandAddkinsoku);
    table.Register("bgcopy", CommandBlock::Game, CommandBgcopy);
}

}  // namespace vantrelle
