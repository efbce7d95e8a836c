/*
 * Opens fonts from assets, disk or memory and hands out ids that index a list of faces. Load and
 * LoadFile meet in Open, which reads the file; Open and LoadBytes both end in Adopt, which creates
 * the face and records its key. One map holds full paths and in-memory names alike, and it is
 * checked before anything is opened. The faces depend on the FreeType library held here, so they
 * must not outlive this object.
 */
#include "engine/text/FontLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/FontFace.h"

namespace engine {

FontLibrary::FontLibrary() {
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) {
        log::Error("[Text]", "FreeType failed to start; no text will be drawn");
        // With ft_ left null, Open and LoadBytes return kNoFont, so no face is ever created.
        return;
    }
    ft_ = ft;
    FT_Stroker stroker = nullptr;
    // A stroker that cannot be made stays null, and FontFace::Rasterize then renders the plain
    // glyph instead of the outline.
    if (FT_Stroker_New(ft, &stroker) == 0) stroker_ = stroker;
}

FontLibrary::~FontLibrary() {
    // Faces go first because closing one needs the FreeType library still running.
    faces_.clear();
    if (stroker_) FT_Stroker_Done(static_cast<FT_Stroker>(stroker_));
    if (ft_) FT_Done_FreeType(static_cast<FT_Library>(ft_));
}

FontId FontLibrary::Load(std::string_view assetPath) {
    // Finds fonts given to LoadBytes under this name before the assets are searched. Packaged
    // files are keyed by full path, so their repeats are caught in Open.
    if (auto it = byPath_.find(std::string(assetPath)); it != byPath_.end()) return it->second;
    auto full = paths::FindAsset(assetPath);
    if (!full) {
        log::Warning("[Text]", "font not found in the assets: " + std::string(assetPath));
        return kNoFont;
    }
    return Open(*full, assetPath);
}

FontId FontLibrary::LoadFile(const std::string& path) { return Open(path, path); }

FontId FontLibrary::Open(const std::string& fullPath, std::string_view shownName) {
    if (auto it = byPath_.find(fullPath); it != byPath_.end()) return it->second;
    if (!ft_) return kNoFont;
    auto bytes = paths::ReadFile(fullPath);
    if (!bytes || bytes->empty()) {
        log::Warning("[Text]", "cannot read font " + std::string(shownName));
        return kNoFont;
    }
    return Adopt(fullPath, shownName, std::move(*bytes));
}

FontId FontLibrary::LoadBytes(std::string_view name, std::string bytes) {
    if (auto it = byPath_.find(std::string(name)); it != byPath_.end()) return it->second;
    if (!ft_) return kNoFont;
    if (bytes.empty()) {
        log::Warning("[Text]", "font " + std::string(name) + " is empty");
        return kNoFont;
    }
    return Adopt(std::string(name), name, std::move(bytes));
}

FontId FontLibrary::Adopt(std::string key, std::string_view shownName, std::string bytes) {
    std::string error;
    // Keeps what follows the last slash: "Fonts/NotoSans-Regular.ttf" becomes
    // "NotoSans-Regular.ttf".
    const size_t slash = shownName.find_last_of('/');
    std::string name(shownName.substr(slash == std::string_view::npos ? 0 : slash + 1));
    auto face = FontFace::Create(static_cast<FT_Library>(ft_), name, std::move(bytes), error);
    if (!face) {
        log::Warning("[Text]", "cannot use font " + std::string(shownName) + ": " + error);
        return kNoFont;
    }
    faces_.push_back(std::move(face));
    // Taken after the push, so the first font gets id 1 in slot 0 and 0 stays free for kNoFont.
    const auto id = static_cast<FontId>(faces_.size());
    byPath_.emplace(std::move(key), id);
    return id;
}

void FontLibrary::Unload(FontId id) {
    if (!Face(id)) return;
    // The slot is emptied but not removed, which keeps every other id pointing at its own face.
    // With its key gone too, loading the font again gives a new id.
    faces_[id - 1].reset();
    std::erase_if(byPath_, [id](const auto& e) { return e.second == id; });
}

size_t FontLibrary::BytesHeld() const {
    size_t n = 0;
    for (const auto& f : faces_)
        if (f) n += f->ByteSize();
    return n;
}

FontFace* FontLibrary::Face(FontId id) const {
    // Ids start at 1, so one equal to the size is the last valid slot.
    if (id == kNoFont || id > faces_.size()) return nullptr;
    return faces_[id - 1].get();
}

std::string_view FontLibrary::Name(FontId id) const {
    const FontFace* f = Face(id);
    return f ? std::string_view(f->Name()) : std::string_view();
}

bool FontLibrary::HasGlyph(FontId id, char32_t cp) const {
    const FontFace* f = Face(id);
    return f && f->GlyphIndex(cp) != 0;
}

FontMetrics FontLibrary::Metrics(FontId id, int pixelSize) const {
    FontFace* f = Face(id);
    return f ? f->Metrics(pixelSize) : FontMetrics{};
}

}  // namespace engine
