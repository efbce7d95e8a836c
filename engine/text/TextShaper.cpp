/*
 * Turns one label into positioned glyph quads. Build parses the markup and splits the text into
 * paragraphs. Paragraph resolves direction, font and script per character, shapes runs with
 * HarfBuzz and wraps by measured widths, and EmitLine puts each line in visual order and places
 * its glyphs. The per-paragraph arrays are members reused from call to call, so a line must be
 * emitted before the next paragraph overwrites them. Alignment comes last, since without a wrap
 * width the box is known only after every line is measured.
 */
#include "engine/text/TextShaper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextEngine.h"

namespace engine {
namespace {

bool IsSpace(char32_t c) { return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }
// Unlike IsSpace, leaves out the no-break space and the figure space. Those two still hang and are
// trimmed at a line end, but do not themselves offer a place to break.
bool IsBreakSpace(char32_t c) { return c == 0x20 || c == 0x09 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B && c != 0x2007); }

// Characters that belong to the one before them: they must be shaped with the same font.
bool JoinsPrevious(char32_t c) {
    if (c == 0x200C || c == 0x200D || c == 0x20E3) return true;               // ZWNJ, ZWJ, keycap
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;  // variation selectors
    if ((c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)) return true;  // skin tones, tags
    // An accent given another font than its base letter would land in another run, and HarfBuzz
    // could not position it on the letter.
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

// Scripts written without spaces between words: a line may break between any two of their characters.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Kinsoku: punctuation that may not start a line, and openers that may not end one.
bool NoLineStart(char32_t c) {
    static constexpr std::u32string_view kSet =
        U"、。，．！？：；）」』】〕〉》〗〙ー々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・…‥'\"”’)]},.!?:;%！？，。：；）］｝";
    return kSet.find(c) != std::u32string_view::npos;
}
// Tested on the character before a possible break, where NoLineStart is tested on the one after
// it. Both count only beside CJK text, and the forced cut of an overlong stretch ignores them.
bool NoLineEnd(char32_t c) {
    static constexpr std::u32string_view kSet = U"（「『【〔〈《〖〘([{“‘（［｛";
    return kSet.find(c) != std::u32string_view::npos;
}

hb_script_t ScriptOf(char32_t c) { return hb_unicode_script(hb_unicode_funcs_get_default(), c); }

}  // namespace

TextShaper::TextShaper(FontLibrary& fonts, GlyphAtlas& atlas) : fonts_(fonts), atlas_(atlas) {
    buffer_ = hb_buffer_create();
}

TextShaper::~TextShaper() { hb_buffer_destroy(buffer_); }

// The chain must hold at least one face, because the first one sets the line metrics. Fallback
// fonts therefore never change the line spacing within a label.
void TextShaper::Build(const FontChain& chain, const TextStyle& style, std::string_view utf8, TextLayout& out) {
    out = {};
    pixelSize_ = std::clamp(style.pixelSize, 1, 1024);
    const FontMetrics m = fonts_.Metrics(chain.faces.front(), pixelSize_);
    lineHeight_ = std::max(1.0f, m.lineHeight * std::clamp(style.lineSpacing, 0.1f, 10.0f));
    ascender_ = std::round(m.ascender);
    language_ = chain.language.empty() ? hb_language_get_default() : hb_language_from_string(chain.language.c_str(), -1);

    ParseRichText(utf8, style.richText, rich_);
    out.palette = rich_.palette;
    out.lineHeight = lineHeight_;
    out.baseline = ascender_;
    lines_.clear();

    const std::u32string& text = rich_.text;
    if (!text.empty()) {
        size_t start = 0;
        // Runs one step past the end so that the last paragraph needs no separator. The text "a\n"
        // gives two lines, the second empty, while text that is empty once parsed gives none.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == U'\n' || text[i] == 0x2029) {
                Paragraph(chain, style, start, i, out);
                start = i + 1;
            }
        }
    }

    // Alignment within the box: the wrap width when there is one, the widest line otherwise.
    float widest = 0;
    for (const Line& l : lines_) widest = std::max(widest, l.width);
    const float box = style.maxWidth > 0 ? std::max(style.maxWidth, 0.0f) : widest;
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& l = lines_[li];
        float dx = 0;
        // Left means "where the line starts": a right-to-left paragraph starts at the right edge.
        const bool flip = style.align == TextAlign::Left && l.rtl && !style.literalAlign;
        const TextAlign align = flip ? TextAlign::Right : style.align;
        if (align == TextAlign::Center) dx = std::round((box - l.width) * 0.5f);
        else if (align == TextAlign::Right) dx = std::round(box - l.width);
        if (dx == 0) continue;
        // A line's quads end where the next line's begin, so an empty line covers an empty range.
        // Fill and outline quads are tracked apart because their counts can differ.
        const size_t qEnd = li + 1 < lines_.size() ? lines_[li + 1].quadStart : out.quads.size();
        const size_t oEnd = li + 1 < lines_.size() ? lines_[li + 1].outlineStart : out.outlineQuads.size();
        for (size_t q = l.quadStart; q < qEnd; ++q) out.quads[q].min.x += dx, out.quads[q].max.x += dx;
        for (size_t q = l.outlineStart; q < oEnd; ++q) out.outlineQuads[q].min.x += dx, out.outlineQuads[q].max.x += dx;
    }
    out.lineCount = static_cast<int>(lines_.size());
    out.rightToLeft = !lines_.empty() && lines_.front().rtl;
    out.contentWidth = widest;
    out.size = {box, static_cast<float>(lines_.size()) * lineHeight_};
}

// Reads the choice made for the previous character, so fontOf_ must be filled from the front. A
// space stays with the font before it when that font has one, which avoids splitting a run at each
// word gap.
FontId TextShaper::PickFont(const FontChain& chain, int i) const {
    const char32_t c = para_[i];
    if (i > 0) {
        if (JoinsPrevious(c)) return fontOf_[i - 1];
        if (IsSpace(c) && fonts_.HasGlyph(fontOf_[i - 1], c)) return fontOf_[i - 1];
    }
    for (FontId f : chain.faces)
        if (fonts_.HasGlyph(f, c)) return f;
    // Nobody has it: the primary font's missing-glyph box, or the neighbour's for invisible controls.
    return i > 0 ? fontOf_[i - 1] : chain.faces.front();
}

void TextShaper::Paragraph(const FontChain& chain, const TextStyle& style, size_t begin, size_t end, TextLayout& out) {
    const int n = static_cast<int>(end - begin);
    paraOffset_ = begin;
    // An empty paragraph still takes up a line. It has no letters to take a direction from, so it
    // is right-to-left only when the style says so.
    if (n == 0) {
        lines_.push_back({out.quads.size(), out.outlineQuads.size(), 0, style.direction == TextDirection::RightToLeft});
        return;
    }
    para_ = rich_.text.data() + begin;
    const auto* fc = reinterpret_cast<const FriBidiChar*>(para_);

    types_.resize(n);
    brackets_.resize(n);
    levels_.resize(n);
    fribidi_get_bidi_types(fc, n, types_.data());
    fribidi_get_bracket_types(fc, n, types_.data(), brackets_.data());
    // FRIBIDI_PAR_ON lets FriBidi find the direction in the text. The call below writes the
    // resolved direction back to `base`, and EmitLine relies on that.
    FriBidiParType base = style.direction == TextDirection::LeftToRight   ? FRIBIDI_PAR_LTR
                          : style.direction == TextDirection::RightToLeft ? FRIBIDI_PAR_RTL
                                                                          : FRIBIDI_PAR_ON;
    // Zero means failure. All levels then become 0, so the text is laid out left to right in its
    // stored order.
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), n, &base, levels_.data()) == 0) {
        std::fill(levels_.begin(), levels_.end(), FriBidiLevel(0));
        base = FRIBIDI_PAR_LTR;
    }

    // Font and script of every character; common characters (digits, punctuation) take their neighbour's script.
    fontOf_.resize(n);
    scriptOf_.resize(n);
    for (int i = 0; i < n; ++i) fontOf_[i] = PickFont(chain, i);
    hb_script_t last = HB_SCRIPT_COMMON;
    for (int i = 0; i < n; ++i) {
        hb_script_t s = ScriptOf(para_[i]);
        const bool inherits = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
        // A script is inherited only within one embedding level. Digits in Arabic text sit on a
        // higher level than the letters around them, so they do not take the Arabic script.
        if (inherits) s = (i > 0 && levels_[i] == levels_[i - 1]) ? last : HB_SCRIPT_COMMON;
        scriptOf_[i] = s;
        last = s;
    }
    // Leading common characters take the first real script after them.
    for (int i = n - 2; i >= 0; --i)
        if (scriptOf_[i] == HB_SCRIPT_COMMON && levels_[i] == levels_[i + 1]) scriptOf_[i] = scriptOf_[i + 1];

    // Runs: one direction, one font, one script. Each is shaped in logical order with the paragraph as context.
    runs_.clear();
    glyphs_.clear();
    runOf_.resize(n);
    // The runs cover the paragraph without gaps, and runOf_ leads from a character back to its run
    // when EmitLine walks a line.
    for (int i = 0; i < n;) {
        Run r;
        r.start = i;
        r.font = fontOf_[i];
        r.level = levels_[i];
        r.script = scriptOf_[i];
        int k = i + 1;
        while (k < n && fontOf_[k] == r.font && levels_[k] == r.level && scriptOf_[k] == r.script) ++k;
        r.end = k;
        for (int j = i; j < k; ++j) runOf_[j] = static_cast<int>(runs_.size());
        runs_.push_back(r);
        i = k;
    }
    for (Run& r : runs_) {
        FontFace* face = fonts_.Face(r.font);
        r.glyphStart = glyphs_.size();
        hb_buffer_clear_contents(buffer_);
        // Passing the whole paragraph lets Arabic letters at a run's edge see their neighbours and
        // take the joined form. It also makes the cluster values indices into the paragraph rather
        // than into the run.
        hb_buffer_add_utf32(buffer_, reinterpret_cast<const uint32_t*>(para_), n, static_cast<unsigned>(r.start),
                            r.end - r.start);
        hb_buffer_set_direction(buffer_, (r.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer_, r.script);
        hb_buffer_set_language(buffer_, language_);
        int flags = HB_BUFFER_FLAG_DEFAULT;
        // Only the outer runs carry these flags, so HarfBuzz does not take an inner run boundary
        // for the start or end of the text.
        if (r.start == 0) flags |= HB_BUFFER_FLAG_BOT;
        if (r.end == n) flags |= HB_BUFFER_FLAG_EOT;
        hb_buffer_set_flags(buffer_, static_cast<hb_buffer_flags_t>(flags));
        hb_shape(face->ShapingFont(pixelSize_), buffer_, nullptr, 0);
        ++shapeCount_;
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
        // After shaping, `codepoint` holds a glyph id, no longer a character. Advances and offsets
        // are in 1/64 pixel.
        for (unsigned g = 0; g < count; ++g)
            glyphs_.push_back({info[g].codepoint, static_cast<int>(info[g].cluster), pos[g].x_advance,
                               pos[g].x_offset, pos[g].y_offset});
        r.glyphEnd = glyphs_.size();
    }

    // A cluster's whole advance is stored at its first character. For an "fi" ligature at 4,
    // advance_[4] has the full width, advance_[5] is 0 and clusterStart_[5] is 0, so no line can
    // break inside it.
    advance_.assign(n, 0);
    clusterStart_.assign(n, 0);
    for (const Glyph& g : glyphs_) {
        if (g.cluster < 0 || g.cluster >= n) continue;
        advance_[g.cluster] += g.xAdvance;
        clusterStart_[g.cluster] = 1;
    }

    // Greedy wrap in logical order; spaces may hang past the edge, and a word wider than the line is cut.
    const int32_t maxW = style.maxWidth > 0 ? static_cast<int32_t>(style.maxWidth * 64.0f) : 0;
    // Needs i > 0, which callers ensure by testing i > lineStart. After several spaces the break
    // comes before the next word, so the spaces stay on the earlier line and are trimmed there.
    auto canBreakBefore = [&](int i) {
        if (!clusterStart_[i]) return false;
        const char32_t prev = para_[i - 1], cur = para_[i];
        if (IsBreakSpace(prev) && !IsBreakSpace(cur)) return true;
        return (IsCjk(cur) || IsCjk(prev)) && !IsSpace(cur) && !NoLineStart(cur) && !NoLineEnd(prev);
    };
    int lineStart = 0, lastBreak = -1;
    int32_t width = 0;
    for (int i = 0; i < n;) {
        if (i > lineStart && canBreakBefore(i)) lastBreak = i;
        // With 10-pixel characters and a width of 50, "ab cdef" overflows at 'e' and breaks before
        // 'c', giving "ab" and "cdef". Requiring i > lineStart puts at least one cluster on each
        // line, so the loop advances even when a glyph is wider than the box.
        if (maxW > 0 && i > lineStart && !IsSpace(para_[i]) && clusterStart_[i] && width + advance_[i] > maxW) {
            const int brk = lastBreak > lineStart ? lastBreak : i;
            EmitLine(style, lineStart, brk, base, out);
            lineStart = brk;
            lastBreak = -1;
            width = 0;
            // Characters between the break and i move to the new line, so their width is counted
            // again. Break places among them are found again too, because the last one was just
            // used up.
            for (int k = lineStart; k < i; ++k) {
                width += advance_[k];
                if (k > lineStart && canBreakBefore(k)) lastBreak = k;
            }
            if (brk == i) {
                width += advance_[i];
                ++i;
            }
            continue;
        }
        width += advance_[i];
        ++i;
    }
    EmitLine(style, lineStart, n, base, out);
}

void TextShaper::EmitLine(const TextStyle& style, int lineStart, int lineEnd, FriBidiParType base, TextLayout& out) {
    // The start indices are taken before any quad is added, as Build uses them to find the line's
    // quads. Trailing spaces are then cut, so they affect neither the width nor the alignment.
    Line line{out.quads.size(), out.outlineQuads.size(), 0, base == FRIBIDI_PAR_RTL};
    while (lineEnd > lineStart && IsSpace(para_[lineEnd - 1])) --lineEnd;
    // lines_.size() is this line's index, since the line is pushed only at the end. Rounding the
    // full sum stops errors from adding up: ascender 30 and line height 37.5 give baselines 30, 68
    // and 105.
    const float baselineY = std::round(ascender_ + static_cast<float>(lines_.size()) * lineHeight_);
    int32_t pen = 0;
    if (lineEnd > lineStart) {
        // Starts as the identity and is permuted by FriBidi, so map_[v] is the logical index shown
        // at visual place v. Three left-to-right letters, a space and three right-to-left letters
        // give 0 1 2 3 6 5 4. This is done per line, because the visual order depends on where the
        // line was cut.
        map_.resize(levels_.size());
        for (int i = lineStart; i < lineEnd; ++i) map_[i] = i;
        if (fribidi_reorder_line(0, types_.data(), lineEnd - lineStart, lineStart, base, levels_.data(), nullptr,
                                 map_.data()) == 0) {
            for (int i = lineStart; i < lineEnd; ++i) map_[i] = i;
        }
        // Walk the line in visual order, one stretch of a single run at a time. HarfBuzz already gave each
        // run's glyphs in visual order, so a stretch takes its run's glyphs whose cluster it covers.
        for (int v = lineStart; v < lineEnd;) {
            const int first = map_[v];
            const int run = runOf_[first];
            // A stretch grows while the indices move by one in a constant direction inside one
            // run. In 6 5 4 the step is -1, lo ends at 4 and hi at 6, so lo to hi holds exactly
            // the characters walked.
            int lo = first, hi = first, prev = first, step = 0, w = v + 1;
            while (w < lineEnd) {
                const int l = map_[w];
                const int d = l - prev;
                if (runOf_[l] != run || (d != 1 && d != -1) || (step != 0 && d != step)) break;
                step = d;
                prev = l;
                lo = std::min(lo, l);
                hi = std::max(hi, l);
                ++w;
            }
            const Run& r = runs_[run];
            for (size_t g = r.glyphStart; g < r.glyphEnd; ++g) {
                const Glyph& gl = glyphs_[g];
                // A run can span several lines, and this skips the glyphs that belong to the
                // others or to trimmed spaces.
                if (gl.cluster < lo || gl.cluster > hi) continue;
                // Clusters count from the paragraph and colours from the whole text, hence the
                // offset. A ligature across two colours takes the colour of its first character.
                const uint16_t color = rich_.colorIndex[paraOffset_ + static_cast<size_t>(gl.cluster)];
                const float penPx = static_cast<float>(pen) / 64.0f;
                if (style.outlinePx > 0) PlaceGlyph(gl, r.font, style.outlinePx, penPx, baselineY, 0, out.outlineQuads);
                PlaceGlyph(gl, r.font, 0, penPx, baselineY, color, out.quads);
                // Moves on even when PlaceGlyph adds nothing, so spaces and glyphs that found no
                // room in the atlas keep their width.
                pen += gl.xAdvance;
            }
            v = w;
        }
    }
    line.width = static_cast<float>(pen) / 64.0f;
    lines_.push_back(line);
}

// Colour is not part of the key: the atlas stores coverage only, so one bitmap serves every
// colour. Size and outline are narrowed to 16 bits, which the limits of 1024 and 64 applied in
// TextEngine::Layout fit.
const AtlasGlyph* TextShaper::Rendered(FontId font, uint32_t glyph, int outlinePx) {
    const GlyphKey key{font, glyph, static_cast<uint16_t>(pixelSize_), static_cast<uint16_t>(outlinePx)};
    if (const AtlasGlyph* g = atlas_.Find(key)) return g;
    RasterGlyph rg;
    FontFace* face = fonts_.Face(font);
    if (!face || !face->Rasterize(glyph, pixelSize_, outlinePx, static_cast<FT_Stroker>(fonts_.Stroker()), rg))
        rg = {};  // remembered as empty so a broken glyph is not retried every label
    return atlas_.Insert(key, rg.pixels, rg.width, rg.height, rg.left, rg.top);
}

void TextShaper::PlaceGlyph(const Glyph& g, FontId font, int outlinePx, float penPx, float baselineY,
                            uint16_t colorIndex, std::vector<GlyphQuad>& quads) {
    const AtlasGlyph* ag = Rendered(font, g.id, outlinePx);
    if (!ag || ag->w == 0) return;
    const float inv = 1.0f / static_cast<float>(atlas_.PageSize());
    GlyphQuad q;
    // The pen is rounded before the whole-pixel bearing is added, so each texel falls on one
    // screen pixel.
    const float x = std::round(penPx + static_cast<float>(g.xOffset) / 64.0f) + ag->left;
    // Font offsets and bearings point up while the layout's y points down, so both are subtracted.
    // With baseline 30 and top 22 the quad starts at 8, and a yOffset of 128 raises it 2 pixels to
    // 6.
    const float y = baselineY - std::round(static_cast<float>(g.yOffset) / 64.0f) - ag->top;
    q.min = {x, y};
    q.max = {x + ag->w, y + ag->h};
    // Texels divided by the page size: x 128 and width 32 on a 1024 page give u from 0.125 to
    // 0.15625.
    q.uvMin = {ag->x * inv, ag->y * inv};
    q.uvMax = {(ag->x + ag->w) * inv, (ag->y + ag->h) * inv};
    q.page = ag->page;
    q.colorIndex = colorIndex;
    q.cluster = static_cast<uint32_t>(paraOffset_) + static_cast<uint32_t>(g.cluster);
    q.font = font;
    q.glyph = g.id;
    quads.push_back(q);
}

}  // namespace engine
