// Listing installed font families through fontconfig for the font menu.
#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>
#include <set>

namespace vantrelle::platform {
namespace {

// Asks fontconfig for the installed fonts that cover Japanese and reduces them to a sorted list of
// family names. One query returns a pattern per font; each passes through the spacing and format
// tests, and the survivors are named and collected in a set. The deleters let unique_ptr release
// each fontconfig object on every return path, in reverse order of creation, so the font set goes
// before the configuration.
struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// A font that states no spacing counts as proportional and is refused. Dual spacing passes because
// full-width glyphs are twice as wide as half-width ones.
bool FixedPitch(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
    return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

bool OutlineFont(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const char* f = reinterpret_cast<const char*>(format);
    return std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0;
}

// The family's Japanese name, else its first one.
std::string FamilyName(FcPattern* font) {
    FcChar8* first = nullptr;
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    // Entry i of the language list describes entry i of the family list, so with families tagged
    // "en", "ja" the second is returned. The strings belong to the pattern; returning a
    // std::string copies them.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (i == 0) first = name;
        if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
            return reinterpret_cast<const char*>(name);
    }
    return first != nullptr ? reinterpret_cast<const char*>(first) : "";
}

}  // namespace

std::vector<std::string> FixedPitchJapaneseFamilies(size_t limit) {
    // A configuration of our own, destroyed after the listing: fontconfig's process-wide default is never
    // released.
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (FcLangSet* japanese = FcLangSetCreate()) {
        FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
        if (pattern) FcPatternAddLangSet(pattern.get(), FC_LANG, japanese);  // copies the set
        FcLangSetDestroy(japanese);
    }
    // The listed patterns carry only the properties named here, so whatever the helpers above read
    // must be in this set; without FC_SPACING, FixedPitch would refuse every font.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FONTFORMAT, nullptr));
    if (!pattern || !objects) return {};
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(config.get(), pattern.get(), objects.get()));
    if (!fonts) return {};
    // Regular and bold faces of one family collapse into one entry, sorted by bytes.
    std::set<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!FixedPitch(font) || !OutlineFont(font)) continue;
        const std::string name = FamilyName(font);
        if (!name.empty() && name[0] != '@') families.insert(name);
    }
    std::vector<std::string> out(families.begin(), families.end());
    // Cutting after the sort keeps the first names in order, whatever order fontconfig listed them
    // in.
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace vantrelle::platform
