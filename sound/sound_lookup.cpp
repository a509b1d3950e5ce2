// Finding, expanding and decoding the files the sound channels play.
#include "sound/sound_lookup.h"

#include <cstdio>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "graphics/archives.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "plugin/plugin_library.h"
#include "sound/wav_reader.h"

namespace vantrelle {
namespace {

// No channel holds more than twenty minutes of one sound in memory; longer files are cut there.
constexpr size_t kMaxClipSeconds = 20 * 60;

using ExpandFunction = void (*)(const char* source, const char* destination);

}  // namespace

bool FindSound(EngineState& state, std::string_view name, MissingSound missing, FoundSound& out) {
    // Cleared first, so a false answer never leaves an earlier result in `out`.
    out = FoundSound{};
    if (auto path = platform::ResolveGamePath(state.gameFolder, name); path && platform::IsRegularFile(*path)) {
        out.path = *path;
        return true;
    }
    std::string copy(name);
    // `copy` goes in as the script's name and comes back as the path of the extracted file.
    if (ExtractToTemp(state, copy)) {
        out.path = std::move(copy);
        out.extracted = true;
        return true;
    }
    // The report does not return, so false is reached only for a quiet lookup or under
    // `noloaderror`.
    if (missing == MissingSound::Report && !state.noLoadError) ReportUnopenableSound(state, name);
    return false;
}

void ReportUnopenableSound(EngineState& state, std::string_view name) {
    ReportError(state, "ロードエラー", FormatMessage("ファイル%sを開けません。", TextArg(name)));
}

std::string_view SoundExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "music.old/track" has no extension.
    // Letter case is kept, so "a.WAV" gives "WAV".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
    return path.substr(dot + 1);
}

bool ExpandWithPlugin(EngineState& state, const std::string& source, std::string_view extension,
                      const char* tempName, FoundSound& out, bool& claimed) {
    claimed = false;
    for (const SoundPressPlugin& plugin : state.archives.soundPressPlugins) {
        if (plugin.extension != extension) continue;
        // Set before anything can fail, so the caller can tell a failed plug-in from an extension
        // nobody claims. The first matching entry decides; later ones are not tried.
        claimed = true;
        auto expand = reinterpret_cast<ExpandFunction>(
            FindPluginSymbol(state, plugin.dllName, "expand"));
        if (expand == nullptr) return false;
        const std::string destination = state.tempFolder.Path() + "/" + tempName;
        // `expand` returns nothing, so success is judged by whether the file exists. A leftover
        // from an earlier call would pass for a new result.
        platform::RemoveFile(destination);
        expand(source.c_str(), destination.c_str());
        if (!platform::IsRegularFile(destination)) return false;
        out.path = destination;
        out.extracted = true;
        return true;
    }
    return false;
}

void DeleteCopy(ExtractedCopy& copy) {
    if (!copy.path.empty()) platform::RemoveFile(copy.path);
    // Forgetting the path makes a second call do nothing, and keeps it from deleting a file made
    // later under the same name.
    copy.path.clear();
}

void DeleteFound(const FoundSound& found) {
    // Without `extracted` the path is the game's own file, which must stay.
    if (found.extracted) platform::RemoveFile(found.path);
}

SoundClipPtr LoadWholeSound(EngineState& state, const std::string& path) {
    std::string error;
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "ogg") == 0) {
        platform::PcmSound pcm;
        auto stream = platform::OpenSoundStream(path, error);
        if (!stream) return nullptr;
        // The stream is opened just to learn the rate, which turns the time limit into a length:
        // 44100 * 1200 is 52,920,000. It is closed again before the decoder opens the same path.
        const size_t rate = size_t(stream->SampleRate());
        stream.reset();
        if (!platform::DecodeSoundFile(path, rate * kMaxClipSeconds, pcm, error)) return nullptr;
        // An Ogg effect always owns at least one second of buffer: it counts as playing that long.
        return MakeClip(pcm, rate);
    }
    std::vector<uint8_t> bytes;
    if (!platform::ReadHostFile(path, bytes)) return nullptr;
    const auto layout = ParseWavLayout(bytes);
    if (!layout) return nullptr;
    if (IsPlainPcm(*layout)) return MakeClip(DecodePlainPcm(bytes, *layout));
    // Compressed and unusual encodings: the platform's decoders turn them into 16-bit PCM.
    platform::PcmSound pcm;
    // ParseWavLayout has limited the rate to 384000, so the product stays at or below 460,800,000.
    if (!platform::DecodeSoundFile(path, size_t(layout->sampleRate) * kMaxClipSeconds, pcm, error)) return nullptr;
    return MakeClip(pcm);
}

void TraceSound(const EngineState& state, std::string_view text) {
    if (!state.options.trace) return;
    const std::string utf8 = platform::SjisToUtf8(text);
    std::fprintf(stderr, "sound: %s\n", utf8.c_str());
}

}  // namespace vantrelle
