// The trap commands: the click trap (trap, lr_trap, trap2, lr_trap2) and the timer trap (timertrap). The
// main loop fires them before each statement; these commands arm, disarm, stop and resume them.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/label_table.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

// What a trap command's argument asks for.
enum class TrapWord { Label, Off, Stop, Resume, Other };

// Reads the argument: a label (given as *name or as a string beginning with '*'), or one of the words off,
// stop, resume in any case. The label goes to `label` without its '*'.
TrapWord ReadTrapArgument(EngineState& state, std::string& label) {
    const uint8_t b = SkipBlanks(state);
    std::string word;
    if (b == '*') {
        TokenBuffer name;
        ReadLabel(state, name);
        label = name;
        return TrapWord::Label;
    }
    if (IsStringQuote(b) || b == '$') {
        const std::string_view text = ReadString(state);
        if (!text.empty() && text.front() == '*') {
            label.assign(text.substr(1));
            return TrapWord::Label;
        }
        for (char c : text) word.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else {
        TokenBuffer token;
        ReadToken(state, token);
        word = token;
    }
    if (word == "off") return TrapWord::Off;
    if (word == "stop") return TrapWord::Stop;
    if (word == "resume") return TrapWord::Resume;
    return TrapWord::Other;
}

// A firing that came while the trap was stopped happens now, without a return address.
void Resume(EngineState& state, std::string& label, int& trapState) {
    if (trapState == Traps::kPending && !label.empty()) {
        const std::string target = std::move(label);
        label.clear();
        JumpToLabel(state, target);
    }
    trapState = Traps::kArmed;
}

// The click trap: `onRight` and `onSkip` are the variant's flags (1 on, 0 off, −1 left as it was).
void ClickTrapCommand(EngineState& state, int onRight, int onSkip) {
    Traps& traps = state.traps;
    if (onRight >= 0) traps.clickOnRight = onRight != 0;
    if (onSkip >= 0) traps.clickOnSkip = onSkip != 0;
    std::string label;
    switch (ReadTrapArgument(state, label)) {
    case TrapWord::Label:
        traps.timerMode = false;
        traps.clickLabel = std::move(label);
        traps.clickState = Traps::kArmed;
        // A click given before the trap was armed must not fire it.
        DropQueuedClicks(state);
        return;
    case TrapWord::Off: traps.clickLabel.clear(); return;
    case TrapWord::Stop: traps.clickState = Traps::kStopped; return;
    case TrapWord::Resume: Resume(state, traps.clickLabel, traps.clickState); return;
    case TrapWord::Other: break;
    }
    ReportError(state, "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
}

void CommandTrap(EngineState& state) { ClickTrapCommand(state, 0, 0); }
void CommandLrTrap(EngineState& state) { ClickTrapCommand(state, 1, -1); }
void CommandTrap2(EngineState& state) { ClickTrapCommand(state, -1, 1); }
void CommandLrTrap2(EngineState& state) { ClickTrapCommand(state, 1, 1); }

void CommandTimertrap(EngineState& state) {
    Traps& traps = state.traps;
    std::string label;
    switch (ReadTrapArgument(state, label)) {
    case TrapWord::Label: {
        ReadComma(state);
        const int32_t ms = ReadExpression(state);
        traps.timerMode = true;
        traps.timerLabel = std::move(label);
        traps.timerState = Traps::kArmed;
        traps.timerDeadline = uint32_t(ms) + state.platform->Ticks();
        return;
    }
    // The timer-trap mode stays on: the click trap is still not looked at.
    case TrapWord::Off: traps.timerLabel.clear(); return;
    case TrapWord::Stop: traps.timerState = Traps::kStopped; return;
    case TrapWord::Resume: Resume(state, traps.timerLabel, traps.timerState); return;
    case TrapWord::Other: break;
    }
    ReportError(state, "エラー", "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。");
}

}  // namespace

void RegisterTrapCommands(CommandTable& table) {
    table.Register("trap", CommandBlock::Game, CommandTrap);
    table.Register("lr_trap", CommandBlock::Game, CommandLrTrap);
    table.Register("trap2", CommandBlock::Game, CommandTrap2);
    table.Register("lr_trap2", CommandBlock::Game, CommandLrTrap2);
    table.Register("timertrap", CommandBlock::Game, CommandTimertrap);
}

}  // namespace vantrelle
