// The define-block commands of image loading: the default transparency mode, the ".jpg" retry and the image
// plug-in list.
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "graphics/image_loader.h"
#include "graphics/image_spec.h"

namespace vantrelle {
namespace {

// transmode leftup|copy|alpha: any other word leaves the default as it is.
void CommandTransmode(EngineState& state) {
    TokenBuffer word;
    ReadToken(state, word);
    const std::string_view mode(word);
    if (mode == "leftup") state.images.defaultMode = ModeLeftUp;
    else if (mode == "copy") state.images.defaultMode = ModeCopy;
    else if (mode == "alpha") state.images.defaultMode = ModeAlpha;
}

void CommandJpegmode(EngineState& state) { state.images.jpegMode = true; }

// spi "name.dll|ext": stored lower-cased, in order; the first entry for an extension decodes it.
void CommandSpi(EngineState& state) {
    const std::string entry = LowerSjisText(ReadString(state));
    if (int(state.images.plugins.size()) >= kMaxImagePlugins) ReportError(state, "エラー", "SPI設定が多すぎます。");
    const size_t bar = entry.find('|');
    ImagePluginEntry plugin;
    plugin.dllName = entry.substr(0, bar);
    if (bar != std::string::npos) plugin.extension = entry.substr(bar + 1);
    state.images.plugins.push_back(std::move(plugin));
}

}  // namespace

void RegisterImageCommands(CommandTable& table) {
    table.Register("jpegmode", CommandBlock::Define, CommandJpegmode);
    table.Register("spi", CommandBlock::Define, CommandSpi);
    table.Register("transmode", CommandBlock::Define, CommandTransmode);
}

}  // namespace vantrelle
