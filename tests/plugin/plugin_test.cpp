// Plug-ins: the DLL cache, exec_dll and the result channel, the exported functions as a plug-in sees them,
// and layer plug-ins through setlayer, the scene refresh, the animation tick, layermessage and the life cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/message_pump.h"
#include "core/startup.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "platform/files.h"
#include "plugin/layer_plugins.h"
#include "plugin/plugin_library.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/scene_engine.h"
#include "tests/support/screenshot.h"
#include "text/text_output.h"
#include "text/text_window.h"

#ifdef VANTRELLE_TEST_PLUGIN

namespace vantrelle {
namespace {

using testing::GameFolder;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

void CopyPlugin(const GameFolder& game, const std::string& name) {
    std::vector<uint8_t> library;
    ASSERT_TRUE(platform::ReadHostFile(VANTRELLE_TEST_PLUGIN, library));
    game.WriteBytes(name, std::string(library.begin(), library.end()));
}

// An engine state with screen surfaces on a game folder holding the test plug-in as "probe.so".
class PluginEngine : public testing::SceneEngine {
public:
    PluginEngine() { CopyPlugin(game, "probe.so"); }
    void RunDefine(std::string_view name, std::string_view arguments) {
        engine.SetScriptUtf8(arguments);
        DispatchCommand(state(), name, true);
    }
    // "caption|message" of the error the command ends with, or "" when it ends normally.
    std::string RunFailing(std::string_view name, std::string_view arguments, bool define = false) {
        const bool failed = engine.FailsWithError([&] {
            engine.SetScriptUtf8(arguments);
            DispatchCommand(state(), name, define);
        });
        return failed ? engine.ErrorCaption() + "|" + engine.ErrorMessage() : "";
    }
    // The layer calls the plug-in logged so far.
    std::string Log() {
        using LogCall = const char* (*)();
        auto log = reinterpret_cast<LogCall>(FindPluginSymbol(state(), "probe.dll", "TestPluginLog"));
        return log != nullptr ? log() : "<no plug-in>";
    }
};

TEST(ExecDll, PassesWhatFollowsTheFirstSlashAndLeavesTheResultForGetret) {
    struct Case {
        const char* argument;
        const char* text;
        int number;
    };
    for (const Case& c : {Case{"\"probe.dll/a/b\"", "params=[a/b]", 3}, Case{"\"probe.dll\"", "params=[]", 0},
                          Case{"\"probe.dll/\"", "params=[]", 0}}) {
        PluginEngine g;
        g.Run("exec_dll", c.argument);
        EXPECT_EQ(g.state().pluginResults.text, c.text) << c.argument;
        EXPECT_EQ(g.state().pluginResults.number, c.number) << c.argument;
    }
}

TEST(ExecDll, AResultThePlugInDoesNotWriteKeepsItsLastValue) {
    PluginEngine g;
    g.Run("exec_dll", "\"probe.dll/hello\"");
    g.Run("exec_dll", "\"probe.dll/number-only\"");
    EXPECT_EQ(g.state().pluginResults.number, 99);
    EXPECT_EQ(g.state().pluginResults.text, "params=[hello]");
}

TEST(PluginCommands, BadDllsAndLayersEndTheGameWithTheirMessages) {
    struct Case {
        const char* command;
        const char* arguments;
        bool define;
        const char* error;
    };
    const Case cases[] = {
        {"exec_dll", "\"nothere.dll/x\"", false, "エラー|exec_dllへのDLL指定が不正です"},
        {"setlayer", "32, 0, \"probe.dll\"", true, "エラー|レイヤ番号が不正です"},
        {"setlayer", "-1, 0, \"probe.dll\"", true, "エラー|レイヤ番号が不正です"},
        {"layermessage", "4, \"hi\"", false, "エラー|そのレイヤにはメッセージ関数がありません。"},
    };
    for (const Case& c : cases) {
        PluginEngine g;
        EXPECT_EQ(g.RunFailing(c.command, c.arguments, c.define), c.error) << c.command << " " << c.arguments;
    }
}

TEST(DllCache, NamesAreComparedExactly) {
    PluginEngine g;
    for (const char* name : {"\"probe.dll/a\"", "\"PROBE.DLL/b\"", "\"probe.dll/c\"", "\"probe/d\""})
        EXPECT_EQ(g.RunFailing("exec_dll", name), "") << name;
    // Three names, three slots; the game folder's lookup finds "probe.so" for each.
    ASSERT_EQ(g.state().plugins.dlls.slots.size(), 3u);
    EXPECT_EQ(g.state().plugins.dlls.slots[1].dllName, "PROBE.DLL");
    EXPECT_EQ(g.state().pluginResults.text, "params=[d]");
}

TEST(DllCache, HoldsTwoHundredFiftySixNamesFailedLoadsIncluded) {
    PluginEngine g;
    ASSERT_NE(FindPluginSymbol(g.state(), "probe.dll", "VantPlugInMain"), nullptr);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(FindPluginSymbol(g.state(), "missing" + std::to_string(i) + ".dll", "VantPlugInMain"), nullptr);
    EXPECT_EQ(g.state().plugins.dlls.slots.size(), 256u);
    CopyPlugin(g.game, "late.so");
    EXPECT_EQ(FindPluginSymbol(g.state(), "late.dll", "VantPlugInMain"), nullptr);  // no slot left
    EXPECT_NE(FindPluginSymbol(g.state(), "probe.dll", "Draw"), nullptr);            // cached names still work
    EXPECT_EQ(g.state().plugins.dlls.slots.size(), 256u);
}

TEST(PluginExports, QueriesGiveTheEngineAsItStands) {
    PluginEngine g;
    testing::WriteSolidBmp(g.game, "five.bmp", 20, 10, kRed);
    testing::WriteSolidBmp(g.game, "dib.bmp", 4, 2, kBlue);
    LoadSprite(g.state(), 5, ":c;five.bmp", true, -1);
    g.state().text.currentFace = "Face";
    g.Run("exec_dll", "\"probe.dll/queries\"");
    EXPECT_EQ(g.state().pluginResults.number, 1);  // the window handle it was given is VantGetWindow's
    EXPECT_EQ(g.state().pluginResults.text,
              "screen=640x480 dest=640x480/1920 src=640x480/1920 window=640x480/1920 stranger=0 sp5=20x10/1 "
              "sp1000=0x0/0 face=Face index=-7 dib=4x2/0+ blue=255 vta=0 quit=0");
}

// An error met inside an export (a picture that cannot be loaded) waits until the plug-in has returned.
TEST(PluginExports, AnErrorInsideAnExportEndsTheGameAfterThePlugInReturns) {
    PluginEngine g;
    EXPECT_EQ(g.RunFailing("exec_dll", "\"probe.dll/missing-dib\""), "ロードエラー|ファイルnothere.bmpを開けません。");
    EXPECT_EQ(g.state().pluginResults.text, "zeroed and returned");
}

TEST(PluginExports, DrawingOnTheDisplayAndTheScene) {
    PluginEngine g;
    EngineState& s = g.state();
    g.Run("exec_dll", "\"probe.dll/fill\"");
    EXPECT_EQ(PluginEngine::At(s.surfaces.display, 5, 5), 0x0A141Eu);
    EXPECT_EQ(PluginEngine::At(s.surfaces.window, 5, 5), 0x0A141Eu);  // VantRefreshWindow showed it

    // A repaint asked for by the result shows what the display holds.
    g.Run("exec_dll", "\"probe.dll/clear-then-repaint\"");
    EXPECT_EQ(PluginEngine::At(s.surfaces.window, 5, 5), 0u);

    // Sprite 0: two 10×10 cells, red then white; sprite 1 blue.
    testing::WriteBmp(g.game, "cells.bmp", 20, 10, [](int x, int) { return x < 10 ? kRed : kWhite; });
    testing::WriteSolidBmp(g.game, "blue.bmp", 10, 10, kBlue);
    LoadSprite(s, 0, ":c/2,100,0;cells.bmp", false, -1);
    LoadSprite(s, 1, ":c;blue.bmp", false, -1);
    const std::vector<uint8_t> sceneBefore = s.surfaces.scene.pixels;
    g.Run("exec_dll", "\"probe.dll/sprites\"");
    // DrawSP with a cell past the last: the stored cell is cellCount, and the last cell is drawn.
    EXPECT_EQ(PluginEngine::At(s.surfaces.display, 2, 2), kWhite);
    // DrawSP2 then set cell −5 → 0 and alpha −20 → 0: nothing drawn at its place.
    EXPECT_EQ(s.sprites.slots[0].surface.cell, 0);
    EXPECT_EQ(s.sprites.slots[0].surface.alpha, 0);
    EXPECT_EQ(PluginEngine::At(s.surfaces.display, 60, 50), 0u);
    // RenderSprite draws into the scene only.
    EXPECT_EQ(PluginEngine::At(s.surfaces.scene, 105, 5), kBlue);
    EXPECT_EQ(PluginEngine::At(s.surfaces.display, 105, 5), 0u);
    EXPECT_NE(s.surfaces.scene.pixels, sceneBefore);
}

// A plug-in that paints the window itself is seen on the screen once it returns, not only after the next
// change the engine makes.
TEST(PluginExports, WhatAPlugInPaintsIntoTheWindowIsShown) {
    for (auto [how, colour] : {std::pair{"paint-window", kRed}, {"background-to-window", kBlue}}) {
        SCOPED_TRACE(how);
        PluginEngine g;
        g.state().surfaces.background.Fill(kBlue);
        g.Run("exec_dll", std::string("\"probe.dll/") + how + "\"");
        const std::string shot = g.game.FullPath("painted.png");
        ASSERT_TRUE(g.state().platform->SaveScreenshot(shot));
        const testing::Screenshot painted = testing::ReadScreenshot(shot);
        ASSERT_TRUE(painted.Loaded());
        EXPECT_EQ(painted.Rgb(0, 0), colour);
        EXPECT_EQ(painted.Rgb(639, 479), colour);
    }
}

// The player confirms ending the game while a plug-in waits in its own loop: VantDoEvents reports it, and
// the engine ends once the plug-in has returned.
TEST(PluginExports, VantDoEventsReportsAConfirmedClose) {
    PluginEngine g;
    platform::Event close;
    close.type = platform::Event::Type::CloseRequest;
    g.state().platform->PostEvent(std::move(close));
    bool ended = false;
    try {
        g.Run("exec_dll", "\"probe.dll/until-quit\"");
    } catch (const EngineExit& exit) {
        ended = exit.status == kExitNormal;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(g.state().pluginResults.number, 1) << "calls of VantDoEvents until it gave 1";
}

TEST(PluginExports, DrawSpStoresTheCellCountForACellBeyondTheLast) {
    PluginEngine g;
    testing::WriteBmp(g.game, "cells.bmp", 20, 10, [](int x, int) { return x < 10 ? kRed : kWhite; });
    LoadSprite(g.state(), 0, ":c/2,100,0;cells.bmp", false, -1);
    g.Run("exec_dll", "\"probe.dll/beyond\"");
    // The plug-in stored the cell count; drawing clamped it to the last cell, which the sprite keeps.
    EXPECT_EQ(g.state().sprites.slots[0].surface.cell, 1);
    EXPECT_EQ(g.state().sprites.slots[0].surface.alpha, 255);
    EXPECT_EQ(PluginEngine::At(g.state().surfaces.display, 2, 2), kWhite);
}

TEST(PluginExports, CopiesTheSpriteAndTheBackground) {
    PluginEngine g;
    testing::WriteBmp(g.game, "cells.bmp", 20, 10, [](int x, int) { return x < 10 ? kRed : kWhite; });
    LoadSprite(g.state(), 0, ":c/2,100,0;cells.bmp", false, -1);
    g.state().surfaces.background.Fill(kBlue);
    g.Run("exec_dll", "\"probe.dll/copies\"");
    EXPECT_EQ(PluginEngine::At(g.state().surfaces.display, 600, 400), kBlue);  // DrawBG
    EXPECT_EQ(PluginEngine::At(g.state().surfaces.scene, 12, 2), kWhite);  // BltSpriteTo: both cells
    EXPECT_EQ(PluginEngine::At(g.state().surfaces.scene, 2, 2), kRed);
}

TEST(LayerPlugins, DrawTimerMessageAndTheLifeCycle) {
    PluginEngine g;
    EngineState& s = g.state();
    g.RunDefine("setlayer", "3, 50, \"probe.dll/snow\"");
    g.RunDefine("setlayer", "4, 0, \"probe.dll\"");
    InitializeLayerPlugins(s);
    EXPECT_EQ(g.Log(), "init(snow)init()");

    // The layer sprite draws in its place with the refresh region as its clip.
    LoadSprite(s, 10, "*3", true, -1);
    RefreshScene(s, ClipRect{10, 20, 29, 39});
    EXPECT_EQ(g.Log(), "init(snow)init()draw(10,20,30,40)");
    EXPECT_EQ(PluginEngine::At(s.surfaces.scene, 10, 20), kGreen);
    EXPECT_EQ(PluginEngine::At(s.surfaces.scene, 29, 39), kGreen);
    EXPECT_EQ(PluginEngine::At(s.surfaces.scene, 30, 40), 0u);

    // Timer at most once per interval while shown; its redraw request recomposes the whole screen.
    const std::string before = g.Log();
    s.plugins.layers[3].lastTick = s.platform->Ticks();
    AnimateCells(s);
    EXPECT_EQ(g.Log(), before);
    EngineSleep(s, 60);
    AnimateCells(s);
    EXPECT_EQ(g.Log(), before + "tickdraw(0,0,640,480)");
    AnimateCells(s);
    EXPECT_EQ(g.Log(), before + "tickdraw(0,0,640,480)");
    SetSpriteVisible(s, 10, false);
    EngineSleep(s, 60);
    AnimateCells(s);
    EXPECT_EQ(g.Log(), before + "tickdraw(0,0,640,480)");

    g.Run("layermessage", "4, \"wind\"");
    EXPECT_EQ(s.pluginResults.number, 4);
    EXPECT_EQ(s.pluginResults.text, "got wind");

    FinalizeLayerPlugins(s);
    FinalizeLayerPlugins(s);  // the engine ends once
    EXPECT_TRUE(g.Log().ends_with("message(wind)finfin")) << g.Log();
}

// The engine executable exports its functions: a layer plug-in snows over a whole headless run.
TEST(LayerPlugins, TheEngineExecutableRunsALayerPlugIn) {
    GameFolder game;
    CopyPlugin(game, "probe.so");
    game.Write("0.txt", "*define\nsetlayer 0, 10, \"probe.dll/x\"\ngame\n*start\nlsp 5, \"*0\"\nprint 1\n"
                        "end\n");
    testing::EngineRunOptions options;
    options.screenshot = true;
    options.maxTimeMs = 5000;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const testing::Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
    EXPECT_EQ(shot.Rgb(100, 100), kGreen);
}

// The executable exports the plug-in interface and nothing of its own insides, so the plug-in's functions
// are not replaced by the engine's namesakes.
TEST(LayerPlugins, APlugInKeepsItsOwnFunctionsInTheEngineExecutable) {
    GameFolder game;
    CopyPlugin(game, "probe.so");
    game.Write("0.txt", "*define\ngame\n*start\nexec_dll \"probe.dll/own-functions\"\ngetret $1\nend\n");
    testing::EngineRunOptions options;
    options.dumpVars = true;
    options.maxTimeMs = 5000;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_NE(run.varsText.find("$1=the plug-in's own"), std::string::npos) << run.varsText;
}

}  // namespace
}  // namespace vantrelle

#endif
