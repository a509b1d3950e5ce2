// The index of all commands; registers every command that no subsystem has registered yet.
#include "core/command_index.h"

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

namespace {

// Keeps one table of script command names with the block each belongs to, and uses it in two ways.
// CommandIndex hands the table out for reading, while RegisterCommandIndex walks it and offers
// every row to the CommandTable with the same fallback handler, ReportCommandNotImplemented. The
// subsystems have to register their own handlers before that walk, because the fallback is meant
// only for names still free by then. When a script reaches such a name, the fallback takes it from
// EngineState::currentCommand and reports an error, so a known but unsupported command can be told
// apart from a misspelt one.
constexpr CommandBlock D = CommandBlock::Define, G = CommandBlock::Game, B = CommandBlock::Both;

// Each row pairs a name with Define, Game or Both, and RegisterCommandIndex passes that block on
// unchanged, so a wrong letter here gives the fallback the wrong block. For example, "game" is a
// Define row, "reset" a Game row and "end" a Both row. Rows are grouped by subject and sorted by
// character code inside a group, which is why "mov10" stands before "mov3". The order has no
// effect on the walk as long as names are unique. A row stays here after a subsystem implements
// its command, since the table lists all commands and not just the missing ones.
constexpr IndexedCommand kCommandIndex[] = {
    // life cycle
    {"definereset", B}, {"end", B}, {"game", D}, {"reset", G},
    // variables, aliases and arrays
    {"dim", D}, {"globalon", D}, {"intlimit", D}, {"mov", B}, {"mov10", B}, {"mov3", B}, {"mov4", B},
    {"mov5", B}, {"mov6", B}, {"mov7", B}, {"mov8", B}, {"mov9", B}, {"movl", B}, {"numalias", D},
    {"stralias", D},
    // conditions
    {"cmp", B}, {"if", B}, {"notif", B},
    // control flow and the script hooks
    {"break", B}, {"defsub", D}, {"for", B}, {"getparam", B}, {"gosub", B}, {"goto", B}, {"jumpb", B},
    {"jumpf", B}, {"loadgosub", D}, {"next", B}, {"noreturn", B}, {"pretextgosub", D}, {"return", B},
    {"rgosub", D}, {"skip", B}, {"tablegoto", B}, {"testfunc", B}, {"texec", B}, {"textgosub", D},
    // data: arithmetic, conversions, files, programs
    {"add", B}, {"atoi", B}, {"chkdbg", D}, {"cos", B}, {"date", B}, {"dec", B}, {"div", B}, {"filecreate", B},
    {"fileexist", G}, {"fileremove", B}, {"getini", B}, {"getreg", B}, {"getret", G}, {"gettag", B},
    {"getversion", B}, {"inc", B}, {"itoa", B}, {"itoa2", B}, {"labelexist", G}, {"len", B}, {"mid", B},
    {"mod", B}, {"mul", B}, {"readfile", B}, {"rnd", B}, {"rnd2", B}, {"shell", B}, {"sin", B}, {"split", B},
    {"sub", B}, {"tan", B}, {"time", B}, {"winexec", B},
    // image loading
    {"jpegmode", D}, {"spi", D}, {"transmode", D},
    // archives
    {"addvtadir", B}, {"arc", D}, {"soundpressplgin", D}, {"vt2", D}, {"vt3", D}, {"vta", D}, {"vtadir", D},
    // scene: background and standing images
    {"bg", G}, {"bgalia", D}, {"cl", G}, {"humanorder", G}, {"humanpos", D}, {"humanz", D}, {"ld", G},
    {"repaint", G}, {"texthide", G}, {"textshow", G}, {"underline", D}, {"windowback", D},
    // sprites
    {"allsphide", G}, {"allspresume", G}, {"amsp", G}, {"cell", G}, {"csp", G}, {"getspsize", G}, {"lsp", G},
    {"lsph", G}, {"msp", G}, {"sp_rgb_gradation", G}, {"spfont", D}, {"spreload", G}, {"spstr", G}, {"vsp", G},
    // transition effects
    {"effect", D}, {"effectblank", D}, {"effectcut", D}, {"geteffectspeed", B}, {"print", G},
    {"seteffectspeed", B},
    // filters and shake
    {"bw2a", B}, {"bw2a2", B}, {"bw2a3", B}, {"flushout", G}, {"grptest", B}, {"monocro", G}, {"nega", G},
    {"quake", G}, {"quakex", G}, {"quakey", G}, {"yugami", G},
    // drawing
    {"bar", G}, {"barclear", G}, {"blt", G}, {"bmpcut", B}, {"chainbmp", B}, {"convgif", B}, {"createdummy", D},
    {"draw", G}, {"drawbg", G}, {"drawbg2", G}, {"drawclear", G}, {"drawfill", G}, {"drawsp", G},
    {"drawsp2", G}, {"drawtext", G}, {"font2bmp", B}, {"ofscpy", G}, {"prnum", G}, {"prnumclear", G},
    {"tal", G},
    // text window
    {"defaultfont", D}, {"indent", G}, {"linkcolor", D}, {"rubyoff", B}, {"rubyon", B}, {"setfont", G},
    {"setwindow", G}, {"setwindow2", G}, {"setwindow3", G}, {"shadedistance", D}, {"tateyoko", G},
    {"windowchip", D}, {"zenkakko", D},
    // text output
    {"br", G}, {"checkpage", G}, {"clickstr", D}, {"defaultspeed", D}, {"erasetextwindow", G},
    {"getnextline", G}, {"gettext", G}, {"kidokumode", B}, {"kidokuskip", D}, {"linepage", D}, {"linepage2", D},
    {"locate", G}, {"mode_toli", D}, {"noteraseman", D}, {"puttext", G}, {"setcolor", B}, {"settextspeed", D},
    {"textclear", G}, {"textcommit", G}, {"textmode", G}, {"textoff", G}, {"texton", G}, {"textspeed", G},
    {"textspeeddefault", G}, {"windoweffect", B},
    // waits, input and traps
    {"abssetcursor", G}, {"autoclick", G}, {"automode", D}, {"automode_time", B}, {"click", G}, {"clickpos", G},
    {"clickvoice", D}, {"ctrlalt", D}, {"delay", G}, {"getcursorpos", G}, {"getmousepos", G}, {"gettimer", G},
    {"isdown", G}, {"isfull", G}, {"ispage", G}, {"isskip", G}, {"lr_trap", G}, {"lr_trap2", G}, {"lrclick", G},
    {"mode_pelsin", D}, {"mousecursor", B}, {"movemousecursor", G}, {"resettimer", G}, {"setcursor", G},
    {"skipoff", G}, {"spwait", G}, {"timertrap", G}, {"trap", G}, {"trap2", G}, {"wait", G}, {"waittimer", G},
    // selections
    {"csel", G}, {"cselbtn", G}, {"cselgoto", G}, {"getcselnum", G}, {"getcselstr", G}, {"select", G},
    {"selectcolor", D}, {"selectvoice", D}, {"selgosub", G}, {"selnum", G},
    // buttons
    {"btn", G}, {"btnarea", G}, {"btncancel", G}, {"btndef", G}, {"btndown", G}, {"btnnowindowerase", D},
    {"btntime", G}, {"btntime2", G}, {"btntimer", G}, {"btnwait", G}, {"btnwait2", G}, {"cellcheckexbtn", G},
    {"cellcheckspbtn", G}, {"delbtn", G}, {"escoutcursor", G}, {"exbtn", G}, {"exbtn_d", G}, {"existspbtn", G},
    {"getbtntimer", G}, {"getcursor", G}, {"getenter", G}, {"getfunction", G}, {"getinsert", G}, {"getpage", G},
    {"getpageup", G}, {"gettab", G}, {"getzxc", G}, {"maskbtn", G}, {"selectbtnwait", G}, {"spbtn", G},
    {"spbtn2", G}, {"spclclk", G}, {"tbtnwait", G}, {"textbtnwait", G}, {"transbtn", B}, {"useescspc", D},
    {"usewheel", D},
    // the button dialect of later scripts (extensions)
    {"bclear", G}, {"bexec", G}, {"bsp", G}, {"btrans", B},
    // lookback
    {"getlog", G}, {"logsp", G}, {"logsp2", G}, {"logsph", G}, {"logsph2", G}, {"lookbackbutton", D},
    {"lookbackcolor", D}, {"lookbackflush", G}, {"lookbackoff", G}, {"lookbackon", G}, {"lookbacksp", D},
    {"lookbackvoice", D}, {"maxkaisoupage", D},
    // right-click menu and system calls
    {"menuselectcolor", D}, {"menuselectvoice", D}, {"menusetwindow", D}, {"rlookback", D}, {"rmenu", D},
    {"rmode", G}, {"roff", D}, {"systemcall", G},
    // music, effects and voices
    {"bgm", G}, {"bgmdownmode", B}, {"bgmfadein", B}, {"bgmfadeout", B}, {"bgmonce", G}, {"bgmsave", G},
    {"bgmstop", G}, {"bgmvol", G}, {"chvol", G}, {"defbgmvol", D}, {"defmp3vol", D}, {"defsevol", D},
    {"defvoicevol", D}, {"getbgmvol", G}, {"getmp3vol", G}, {"getsevol", G}, {"getvoicevol", G}, {"loopbgm", G},
    {"loopbgmstop", G}, {"mode_wave_demo", D}, {"mp3", G}, {"mp3fadein", B}, {"mp3fadeout", B}, {"mp3loop", G},
    {"mp3save", G}, {"mp3stop", G}, {"mp3vol", G}, {"play", G}, {"playonce", G}, {"playstop", G}, {"sevol", G},
    {"stop", G}, {"voicevol", G}, {"voltest", G}, {"wave", G}, {"waveloop", G}, {"wavestop", G},
    // numbered wave channels
    {"dsound", D}, {"dwave", G}, {"dwaveload", G}, {"dwaveloop", G}, {"dwaveplay", G}, {"dwaveplayloop", G},
    {"dwavestop", G}, {"nodv", D},
    // CD audio and mixer
    {"cdfadeout", B}, {"chkcdfile_ex", D}, {"getcdvol", B}, {"resetcdrestorevol", B}, {"restorecdvol", B},
    {"setcdrestorevol", B}, {"setcdvol", B},
    // movies
    {"avi", G}, {"movie", G}, {"mpegplay", G}, {"mpegplay2", G}, {"swf", G},
    // save files
    {"deletescreenshot", G}, {"errorsave", D}, {"getscreenshot", G}, {"loadgame", G}, {"noloaderror", D},
    {"savedir", D}, {"savefileexist", G}, {"savegame", G}, {"savename", D}, {"savenumber", D}, {"saveoff", B},
    {"saveon", B}, {"savescreenshot", G}, {"savescreenshot2", G}, {"savetime", B},
    // logs
    {"filelog", D}, {"labellog", D},
    // window and menu bar
    {"caption", B}, {"menu_automode", G}, {"menu_cd_off", G}, {"menu_cd_on", G}, {"menu_click_def", G},
    {"menu_click_page", G}, {"menu_dwavvol", G}, {"menu_end", G}, {"menu_full", G}, {"menu_window", G},
    {"minimizewindow", G}, {"mode_ext", D}, {"versionstr", D},
    // menu customisation
    {"deletemenu", D}, {"insertmenu", D}, {"killmenu", D}, {"resetmenu", D},
    // dialogs and debug window
    {"createdebugwindow", D}, {"delbgmvol", D}, {"input", G}, {"inputnum", G}, {"inputstr", G}, {"mesbox", B},
    {"okcancelbox", B}, {"textfield", G}, {"yesnobox", B},
    // plug-ins
    {"exec_dll", B}, {"layermessage", G}, {"setlayer", D},
    // the later dialect's extensions
    {"addkinsoku", D}, {"bgcopy", G}, {"language", D},
};

}  // namespace

// The span points straight at the constexpr array, which has static storage, so it stays valid for
// the whole run and callers neither own nor free anything. Its length comes from the array type,
// so a row added to the table shows up here and in the registration loop without a count to
// update. The rows tell nothing about which handler a command ended up with; they carry only the
// name and the block.
std::span<const IndexedCommand> CommandIndex() { return kCommandIndex; }

// One handler serves every unimplemented command. It is given only the state and not the table row
// it was registered from, so it depends on currentCommand already holding the name of the command
// being run. Calling it outside command dispatch would report whatever name was left there.
void ReportCommandNotImplemented(EngineState& state) {
    // The title means "command error" and the text says that the named command is not implemented
    // yet. With currentCommand at "swf", the %s becomes swf between the quotation marks. The
    // argument has to stay a type that FormatMessage accepts for %s.
    ReportError(state, "命令エラー", FormatMessage("命令\"%s\"はまだ実装されていません。", state.currentCommand));
}

// Runs last: a command already registered by its subsystem keeps that registration.
void RegisterCommandIndex(CommandTable& table) {
    // Every row is offered without first asking whether the name is taken; the loop leaves that
    // decision to Register, which has to keep the earlier handler for this to work. If Register
    // replaced entries instead, this loop would turn each implemented command in the index into an
    // error report. A command that a subsystem registers but the table lacks is not touched here,
    // though it will also be absent from what CommandIndex returns.
    for (const IndexedCommand& command : kCommandIndex)
        table.Register(command.name, command.block, ReportCommandNotImplemented);
}

}  // namespace vantrelle
