// Pre-renders the game's emoji from the colour emoji font into one RGBA atlas and a JSON index,
// so the game never opens the 11 MB font at start-up.
//
// Usage: plumdrop-emoji-atlas --list emoji_list.json --font NotoColorEmoji.ttf --out-dir <dir>
// Writes <dir>/emoji_atlas.png (straight alpha) and <dir>/emoji_atlas.json.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace {

// Turns a JSON list of emoji into one atlas image, a raw copy of its pixels and an index of where
// each emoji sits. main checks the whole list first, then has EmojiFont shape each code point
// sequence to one glyph and render it, scales the result into its grid cell, and lets CellJson
// describe that cell. An entry's position in the list decides its cell, so the order is settled
// before drawing. Pixels stay premultiplied until the atlas is complete, and no output is written
// unless every emoji succeeded.
constexpr const char* kTag = "[EmojiAtlas]";

// Filled in two steps: the text fields while the list is read, the cell position while the atlas
// is drawn.
struct Entry {
    std::string name;     // progression name or sprite key
    int value = -1;       // progression value, -1 for sprites
    std::string codepointsText;
    std::u32string codepoints;
    // Column and row in the grid, not pixels; CellJson multiplies them by the cell size.
    int cellX = 0, cellY = 0;
};

// "U+1F43B U+200D U+2744" -> code points; nothing when any piece is malformed.
std::optional<std::u32string> ParseCodepoints(const std::string& text) {
    std::u32string out;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) {
        // Three characters is the least that leaves a digit after the U+ prefix.
        if (piece.size() < 3 || (piece[0] != 'U' && piece[0] != 'u') || piece[1] != '+') return std::nullopt;
        char* end = nullptr;
        unsigned long cp = std::strtoul(piece.c_str() + 2, &end, 16);
        // Text left over after the number, as in U+1F43G, fails the first test. A number too large
        // for strtoul comes back as its maximum and fails the range test.
        if (*end != '\0' || cp == 0 || cp > 0x10FFFF) return std::nullopt;
        out.push_back(static_cast<char32_t>(cp));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Pairs a FreeType face, which supplies the bitmaps, with a HarfBuzz font over the same face,
// which picks the glyph. Open must have succeeded before the other methods are called. The face
// has a single glyph slot, overwritten by each load.
class EmojiFont {
public:
    // The null checks let this clean up after an Open that stopped halfway. The HarfBuzz font goes
    // first because it holds a reference to the face, and the library goes after its face.
    ~EmojiFont() {
        if (hbFont_) hb_font_destroy(hbFont_);
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        if (buffer_) hb_buffer_destroy(buffer_);
    }

    bool Open(const std::string& path) {
        if (FT_Init_FreeType(&lib_) != 0) return false;
        if (FT_New_Face(lib_, path.c_str(), 0, &face_) != 0) return false;
        // A bitmap-only colour font: pick its one strike rather than asking for a pixel size.
        if (face_->num_fixed_sizes < 1 || FT_Select_Size(face_, 0) != 0) return false;
        // Has to follow the size selection, since HarfBuzz takes its scale from the face as it is
        // now. The referenced form keeps the face alive as long as the font.
        hbFont_ = hb_ft_font_create_referenced(face_);
        buffer_ = hb_buffer_create();
        return hbFont_ != nullptr;
    }

    // The single glyph a sequence shapes to (ZWJ sequences, VS16 forms); 0 when it is not one colour glyph.
    unsigned ShapeToGlyph(const std::u32string& cps) {
        // One buffer serves all emoji, so what the last call left must be cleared.
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(cps.data()), static_cast<int>(cps.size()), 0,
                            static_cast<int>(cps.size()));
        // Sets direction, script and language from the text; shaping needs a direction. It must
        // come after the text is added.
        hb_buffer_guess_segment_properties(buffer_);
        hb_shape(hbFont_, buffer_, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        unsigned glyph = 0;
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, codepoint holds a glyph index, and 0 means the font has no glyph for
            // that character.
            if (info[i].codepoint == 0) return 0;
            // Leftover variation selectors or joiners may come out as empty glyphs; ignore those.
            if (FT_Load_Glyph(face_, info[i].codepoint, FT_LOAD_COLOR) != 0) return 0;
            if (face_->glyph->bitmap.width == 0) continue;
            // A second visible glyph means the font didn't join the sequence. Where bear, joiner
            // and snowflake come out as a bear beside a snowflake, the result is 0 and not just
            // the bear.
            if (glyph != 0) return 0;
            glyph = info[i].codepoint;
        }
        return glyph;
    }

    // Renders a glyph as premultiplied RGBA (the font's BGRA with red and blue swapped).
    bool Render(unsigned glyph, std::vector<uint8_t>& rgba, int& w, int& h) {
        // Loaded again because the slot may hold a different glyph: ShapeToGlyph goes on loading
        // after it has found its match.
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR) != 0) return false;
        const FT_Bitmap& bm = face_->glyph->bitmap;
        // Rejects plain outlines and grey bitmaps, whose pixels aren't four bytes wide.
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return false;
        w = static_cast<int>(bm.width);
        h = static_cast<int>(bm.rows);
        rgba.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            // Source rows are pitch bytes apart, which may include padding; the output rows are
            // packed tightly.
            const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            uint8_t* dst = rgba.data() + static_cast<size_t>(y) * w * 4;
            for (int x = 0; x < w; ++x) {
                dst[x * 4 + 0] = src[x * 4 + 2];
                dst[x * 4 + 1] = src[x * 4 + 1];
                dst[x * 4 + 2] = src[x * 4 + 0];
                dst[x * 4 + 3] = src[x * 4 + 3];
            }
        }
        return true;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    hb_buffer_t* buffer_ = nullptr;
};

// Smallest power of two not below v: 896 gives 1024, and 1024 stays as it is. Zero gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Describes a whole cell, padding included, in pixels and as fractions of the atlas. With
// 128-pixel cells in a 1024 by 1024 atlas, column 1, row 1 gives rect 128, 128, 128, 128 and uv
// 0.125 to 0.25 on both axes.
nlohmann::json CellJson(const Entry& e, int cell, int atlasW, int atlasH) {
    const int x = e.cellX * cell, y = e.cellY * cell;
    nlohmann::json j;
    j["name"] = e.name;
    // Sprites carry -1 and get no value key.
    if (e.value >= 0) j["value"] = e.value;
    j["codepoints"] = e.codepointsText;
    j["rect"] = {x, y, cell, cell};
    // UV origin is the image's top-left, in the order its rows are stored.
    j["uv"] = {static_cast<double>(x) / atlasW, static_cast<double>(y) / atlasH,
               static_cast<double>(x + cell) / atlasW, static_cast<double>(y + cell) / atlasH};
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Renders the game's emoji into an atlas"};
    std::string listPath, fontPath, outDir;
    app.add_option("--list", listPath, "emoji list (JSON)")->required();
    app.add_option("--font", fontPath, "colour emoji font")->required();
    app.add_option("--out-dir", outDir, "output folder")->required();
    CLI11_PARSE(app, argc, argv);

    nlohmann::json list;
    {
        std::ifstream in(listPath);
        if (!in) {
            engine::log::Error(kTag, "cannot read emoji list " + listPath);
            return 1;
        }
        // Parsing without exceptions returns a discarded value on bad JSON, which the next test
        // catches.
        list = nlohmann::json::parse(in, nullptr, false);
        if (list.is_discarded() || !list.is_object()) {
            engine::log::Error(kTag, "emoji list is not a JSON object: " + listPath);
            return 1;
        }
    }

    int cell = list.value("cellSize", 128);
    int padding = list.value("padding", 4);
    // Twice the padding has to stay below the cell size, or no room would be left for the picture.
    // Both numbers are replaced together, as a default for one might not suit the other.
    if (cell < 16 || cell > 512 || padding < 0 || padding * 2 >= cell) {
        engine::log::Warning(kTag, "cellSize/padding out of range, using 128/4");
        cell = 128;
        padding = 4;
    }

    std::vector<Entry> entries;
    // Errors clear this flag instead of ending the run, so one run reports all the bad entries it
    // meets.
    bool ok = true;
    // Checks one list item and appends it. Progression items are named by "name" and need a value
    // of 0 or more; sprites are named by "key", and a value given for one is ignored.
    auto addEntry = [&](const nlohmann::json& j, bool progression) {
        Entry e;
        if (!j.is_object()) {
            engine::log::Error(kTag, "entry is not an object: " + j.dump());
            ok = false;
            return;
        }
        e.name = j.value(progression ? "name" : "key", std::string());
        e.value = progression ? j.value("value", -1) : -1;
        e.codepointsText = j.value("codepoints", std::string());
        auto cps = ParseCodepoints(e.codepointsText);
        if (e.name.empty() || !cps || (progression && e.value < 0)) {
            engine::log::Error(kTag, "bad entry: " + j.dump());
            ok = false;
            return;
        }
        e.codepoints = *cps;
        entries.push_back(std::move(e));
    };
    // A missing section counts as an empty array. The conditional produces a temporary, which the
    // const reference keeps alive.
    const auto& prog = list.contains("progression") ? list["progression"] : nlohmann::json::array();
    const auto& sprites = list.contains("sprites") ? list["sprites"] : nlohmann::json::array();
    for (const auto& j : prog) addEntry(j, true);
    // Marks where the progression ends and the sprites begin. It must be taken between the two
    // loops; the sort, the gap check and the index all rely on it.
    const size_t progressionCount = entries.size();
    for (const auto& j : sprites) addEntry(j, false);

    // Values must run 0, 1, 2, ... with no gap: a block's value indexes this list.
    std::sort(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(progressionCount),
              [](const Entry& a, const Entry& b) { return a.value < b.value; });
    for (size_t i = 0; i < progressionCount; ++i) {
        // After sorting, this one comparison finds gaps and repeats alike: 0, 1, 1 fails at
        // position 2.
        if (entries[i].value != static_cast<int>(i)) {
            engine::log::Error(kTag, "progression values must be 0..N-1 without gaps; found " +
                                         std::to_string(entries[i].value) + " at position " + std::to_string(i));
            ok = false;
            break;
        }
    }
    // Compares across both sections, so a sprite can't share a name with a progression entry.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t k = i + 1; k < entries.size(); ++k)
            if (entries[i].name == entries[k].name) {
                engine::log::Error(kTag, "duplicate name " + entries[i].name);
                ok = false;
            }
    if (!ok || entries.empty()) return 1;

    EmojiFont font;
    if (!font.Open(fontPath)) {
        engine::log::Error(kTag, "cannot open colour emoji font " + fontPath);
        return 1;
    }

    const int columns = 8;
    const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    const int atlasW = columns * cell;
    // Rounds the height up: 50 entries need 7 rows, and 7 * 128 = 896 becomes 1024. The extra rows
    // stay transparent. The width is only a power of two when the cell size is.
    const int atlasH = NextPow2(rows * cell);
    std::vector<uint8_t> atlas(static_cast<size_t>(atlasW) * atlasH * 4, 0);  // premultiplied while composing

    std::vector<uint8_t> glyphRgba, scaled;
    // Side of the square the picture may fill: 128 with padding 4 leaves 120.
    const int inner = cell - 2 * padding;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        e.cellX = static_cast<int>(i) % columns;
        e.cellY = static_cast<int>(i) / columns;
        unsigned glyph = font.ShapeToGlyph(e.codepoints);
        int gw = 0, gh = 0;
        if (glyph == 0 || !font.Render(glyph, glyphRgba, gw, gh)) {
            engine::log::Error(kTag, "the font has no single colour glyph for " + e.name + " (" + e.codepointsText + ")");
            ok = false;
            // Goes on to the next emoji, so that all missing glyphs are reported before the run
            // stops.
            continue;
        }
        // Fit inside the padded cell keeping the aspect; scale premultiplied so edges don't darken.
        const float s = std::min(static_cast<float>(inner) / gw, static_cast<float>(inner) / gh);
        // Rounds to the nearest pixel, and to no less than 1 for very thin glyphs. A 136x128
        // bitmap in a 120 square scales by 0.882 and becomes 120x113.
        const int dw = std::max(1, static_cast<int>(gw * s + 0.5f));
        const int dh = std::max(1, static_cast<int>(gh * s + 0.5f));
        scaled.assign(static_cast<size_t>(dw) * dh * 4, 0);
        // The 4 and 3 are the channel count and the position of alpha. The flag says that colour
        // is already multiplied by alpha, so the resizer must not do it again.
        if (!stbir_resize_uint8_generic(glyphRgba.data(), gw, gh, gw * 4, scaled.data(), dw, dh, dw * 4, 4, 3,
                                        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                        STBIR_COLORSPACE_LINEAR, nullptr)) {
            engine::log::Error(kTag, "resize failed for " + e.name);
            ok = false;
            continue;
        }
        // Centres the picture in the cell: 120x113 in a 128 cell starts 4 pixels in and 7 down.
        const int ox = e.cellX * cell + (cell - dw) / 2;
        const int oy = e.cellY * cell + (cell - dh) / 2;
        for (int y = 0; y < dh; ++y)
            std::copy_n(scaled.data() + static_cast<size_t>(y) * dw * 4, dw * 4,
                        atlas.data() + (static_cast<size_t>(oy + y) * atlasW + ox) * 4);
    }
    if (!ok) return 1;

    // PNG wants straight alpha.
    for (size_t p = 0; p < atlas.size(); p += 4) {
        const int a = atlas[p + 3];
        // Fully transparent pixels have no colour to recover, and dividing by their alpha would
        // fail.
        if (a == 0) {
            atlas[p] = atlas[p + 1] = atlas[p + 2] = 0;
        } else if (a < 255) {
            // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
            // cap is for a colour that resizing left slightly above its alpha, which would come
            // out over 255 and wrap in a byte.
            for (int c = 0; c < 3; ++c) atlas[p + c] = static_cast<uint8_t>(std::min(255, (atlas[p + c] * 255 + a / 2) / a));
        }
    }

    std::error_code ec;
    // The error code isn't examined; if the folder can't be made, writing the PNG fails and
    // reports it.
    std::filesystem::create_directories(outDir, ec);
    const std::string pngPath = outDir + "/emoji_atlas.png";
    const std::string jsonPath = outDir + "/emoji_atlas.json";
    if (!stbi_write_png(pngPath.c_str(), atlasW, atlasH, 4, atlas.data(), atlasW * 4)) {
        engine::log::Error(kTag, "cannot write " + pngPath);
        return 1;
    }

    // The same pixels undecoded: reading 4 MB is far quicker at start-up than inflating the PNG.
    const std::string rawPath = outDir + "/emoji_atlas.rgba";
    {
        std::ofstream rf(rawPath, std::ios::binary | std::ios::trunc);
        // Bare rows of width * 4 bytes with no header, so a reader needs the width and height from
        // the JSON index.
        rf.write(reinterpret_cast<const char*>(atlas.data()), std::streamsize(atlas.size()));
        if (!rf) {
            engine::log::Error(kTag, "cannot write " + rawPath);
            return 1;
        }
    }

    nlohmann::json out;
    out["image"] = "emoji_atlas.png";
    out["raw"] = "emoji_atlas.rgba";
    out["width"] = atlasW;
    out["height"] = atlasH;
    out["cellSize"] = cell;
    out["padding"] = padding;
    // The progression is an array, where the position equals the value, while sprites are looked
    // up by name.
    out["progression"] = nlohmann::json::array();
    out["sprites"] = nlohmann::json::object();
    for (size_t i = 0; i < entries.size(); ++i) {
        auto j = CellJson(entries[i], cell, atlasW, atlasH);
        if (i < progressionCount)
            out["progression"].push_back(j);
        else
            out["sprites"][entries[i].name] = j;
    }
    // Written last, so the index is only reached once both image files have passed their checks.
    std::ofstream jf(jsonPath, std::ios::binary | std::ios::trunc);
    jf << out.dump(1) << '\n';
    if (!jf) {
        engine::log::Error(kTag, "cannot write " + jsonPath);
        return 1;
    }
    engine::log::Info(kTag, "wrote " + std::to_string(entries.size()) + " emoji (" + std::to_string(progressionCount) +
                                " in the progression) to " + pngPath);
    return 0;
}
