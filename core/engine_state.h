// The one process-wide engine state. Each subsystem owns its members; everything is reached from the main
// thread through the EngineState& that every command and operation takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/call_stack.h"
#include "core/command_table.h"
#include "core/label_table.h"
#include "core/message_pump.h"
#include "core/random.h"
#include "core/script_image.h"
#include "core/variables.h"
#include "graphics/archives.h"
#include "graphics/effects.h"
#include "graphics/gauges.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "persist/save_files.h"
#include "persist/save_settings.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"
#include "plugin/plugin_state.h"
#include "shell/menu_bar.h"
#include "sound/movie_player.h"
#include "sound/sound_state.h"
#include "shell/window_state.h"
#include "text/click_cursors.h"
#include "text/buttons.h"
#include "text/glyph_renderer.h"
#include "text/lookback.h"
#include "text/right_click.h"
#include "text/selections.h"
#include "text/text_layer.h"
#include "text/text_output.h"
#include "text/text_state.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

// What the command line asked for beyond running the game.
struct RunOptions {
    bool headless = false;
    bool trace = false;             // every dispatched command and display line to stderr
    bool lenient = false;           // an unknown command is skipped with a warning on stderr
    std::string screenshotPath;     // at exit, what the window shows, as PNG
    std::string dumpVarsPath;       // at exit, the variables that are set
    std::string audioOutPath;       // at exit, every frame the mixer made, as a 16-bit stereo WAV
};

struct ScreenSize {
    int width = 640;
    int height = 480;
};

// The life cycle of the game: define block, game block, restart, termination.
struct LifeCycle {
    bool inDefineBlock = false;         // the main loop runs the define block
    bool gameStarted = false;           // set by `game`: the define-mode loop returns
    bool restartRequested = false;      // set by `definereset`
    bool terminating = false;           // a confirmed close: the loop returns after the current command
    bool menuResetRequested = false;    // the menu bar's reset, confirmed
    bool systemResetRequested = false;  // the right-click menu's reset
    bool debugMode = false;             // "trace.582" was in the game folder at start-up
    bool cdFadeOutOff = false;          // "config.txt" said "cdfadeoff"
};

// The last error box, kept so that in-process tests can read what the player would have seen (Shift-JIS).
struct LastError {
    std::string caption;
    std::string message;
    std::string text;
};

struct EngineState {
    platform::Platform* platform = nullptr;  // owned by the process entry; outlives the state's use
    RunOptions options;
    std::string gameFolder;                  // every game-relative file name is resolved against it
    platform::TempFolder tempFolder;
    platform::InstanceLock instanceLock;
    RandomGenerator random;                  // rnd, rnd2; seeded at every initialisation

    // script image, position, labels
    ScriptImage script;
    int32_t scriptPos = 0;
    int32_t statementStart = 0;  // where the statement being run began (for the trace)
    uint32_t busyWork = 0;  // statements (and their weight in screen work) since the last busy step (core/busy_loop.h)
    LabelTable labels;
    NameLog labelLog;
    NameLog fileLog;
    ScreenSize screen;
    int globalBorder = 200;

    LifeCycle life;
    LastError lastError;
    bool errorSave = false;      // `errorsave`: slot 999 is saved before an error box
    bool noLoadError = false;    // `noloaderror`
    // Commands and variable reads are traced: the debug window is open, or --trace writes them to stderr.
    // The one flag tested before every command and every variable read.
    bool debugTracing = false;

    CommandTable commands;
    UserCommands userCommands;        // `defsub` names; emptied at every initialisation
    std::string_view currentCommand;  // the name being dispatched (valid while its handler runs)
    // While a statement is read for the first time: where its handler may keep what it read of its
    // arguments (core/statement_cache.h); nullptr otherwise. Handlers never run statements of their own,
    // so there is one at a time.
    KeptArguments* keeping = nullptr;
    // Every statement and expression read afresh, nothing kept: the reference the caches are tested
    // against. Off in the engine.
    bool freshReads = false;
    CallStack callStack;
    ScriptHooks hooks;
    Variables vars;
    AliasTables aliases;
    int expressionNesting = 0;  // expressions being read inside one another (array indices)

    ScreenSurfaces surfaces;
    SceneState scene;                 // background, standing images, layer order, dirty rectangle
    EffectState effects;              // the effect table and the effect speed rules
    SpriteState sprites;              // the 1000 sprites, allsphide, spfont
    GaugeState gauges;                // the bar gauges and number displays (`bar`, `prnum`)
    ImageState images;
    EngineCursors cursors;
    GlyphRenderer glyphs;  // fonts and the glyph cache of the text window
    TextLayer textLayer;   // the text of the current page per screen pixel
    ArchiveState archives;            // archive settings, kept archive tables, reader plug-ins
    TextState text;
    TextWindow textWindow;            // the text window's settings
    TextOutputState textOutput;       // the display-line settings of the text commands
    InputState input;
    LookbackLog lookback;             // the pages of text shown so far
    RightClickMenuSettings rightClickMenu;  // rmenu's items, the menu screens' colours and voices (define block)
    LookbackSettings lookbackSettings;  // the lookback display's colour, voice and buttons (define block)
    MessagePump pump;                 // the event pump's settings and scratch queue
    WaitState waits;                  // click wait, timed waits, automatic modes, the script timer
    SelectionState selections;        // the option tables, colours and sounds of the selections
    ButtonState buttons;              // the button table, the btndef picture and the button switches
    MainWindowState window;           // the main window's record (full screen, last message, timer, About box)
    DebugWindowState debugWindow;     // the debug window's record (open, its text)
    MenuBarState menu;                // the menu bar's model and flags
    PlayerSettings playerSettings;    // text speed, page display, sound and CD audio switches of the menu bar
    Traps traps;
    SaveSettings saves;               // the save folder and the record names
    SaveSnapshot saveSnapshot;        // what the next save writes
    Surface saveScreenshot;           // `getscreenshot`'s picture until savescreenshot or deletescreenshot
    bool saveSnapshotsOn = true;
    bool readSkipMode = true;
    std::vector<uint8_t> readTextRecord;  // one bit per script byte; empty until text output creates it
    PluginResults pluginResults;          // what the last plug-in call left for getret
    SoundState sound;                     // every sound channel and the mixer
    PluginState plugins;                  // the DLL cache and the layer plug-in slots
    MovieState movie;                     // the movie on screen, if any
};

}  // namespace vantrelle
