// Loaded font files. Each file is opened once and referred to by a small id; 0 means "no font".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

using FontId = uint32_t;
inline constexpr FontId kNoFont = 0;

class FontFace;

// Vertical metrics at one pixel size, in pixels; descender is negative (below the baseline).
struct FontMetrics {
    float ascender = 0;
    float descender = 0;
    float lineHeight = 0;
};

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // A packaged font ("Fonts/NotoSans-Regular.ttf") found through the asset roots.
    // Loading the same file again returns the same id. kNoFont (and one log line) when missing or unreadable.
    FontId Load(std::string_view assetPath);
    // A font file by its path on disk (tools, tests).
    FontId LoadFile(const std::string& path);
    // A font held in memory (one taken out of a resource package), known afterwards by `name`:
    // Load(name) finds it while it stays loaded. kNoFont (logged) when FreeType cannot read it.
    FontId LoadBytes(std::string_view name, std::string bytes);
    // Closes the font and frees its bytes; its id stays unused, so stale ids read as invalid.
    void Unload(FontId id);
    // Bytes of the open font files.
    size_t BytesHeld() const;

    bool IsValid(FontId id) const { return Face(id) != nullptr; }
    // The file name the font was loaded from, "" for an unknown id.
    std::string_view Name(FontId id) const;
    // True when the font maps `cp` to a glyph other than .notdef.
    bool HasGlyph(FontId id, char32_t cp) const;
    FontMetrics Metrics(FontId id, int pixelSize) const;

    FontFace* Face(FontId id) const;
    // Outline rendering shares one stroker; it belongs with the FreeType library.
    void* Stroker() const { return stroker_; }

private:
    FontId Open(const std::string& fullPath, std::string_view shownName);
    FontId Adopt(std::string key, std::string_view shownName, std::string bytes);

    void* ft_ = nullptr;       // FT_Library
    void* stroker_ = nullptr;  // FT_Stroker
    std::vector<std::unique_ptr<FontFace>> faces_;  // id - 1
    std::unordered_map<std::string, FontId> byPath_;
};

}  // namespace engine
