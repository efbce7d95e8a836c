// Builds one language's font package: the language's font cut down to the characters its text file
// uses (plus printable ASCII), and the font's outline material, in one resource package.
//
//   plumdrop-font-package --font Mplus1-Regular.otf --name mplus1-regular --text JP.txt --out JP.pack
#include <CLI/CLI.hpp>
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/core/ResourcePackage.h"
#include "engine/text/Utf8.h"

// Gathers the code points to keep in a HarfBuzz set, subsets the font to that set and packs the
// result, with an optional material entry, into one package file. The set is filled from printable
// ASCII, a fixed list of marks and punctuation, and the given texts in both letter cases. A font
// or text that cannot be read ends the run with 1 before anything is written.
int main(int argc, char** argv) {
    std::string font, name, out, material;
    std::vector<std::string> texts;
    float outlineWidth = 3;
    CLI::App app{"Cuts a font to a language's characters and packs it with its outline material"};
    app.add_option("--font", font, "Font file to cut")->required();
    app.add_option("--name", name, "Name of the font inside the package (lower case)")->required();
    app.add_option("--text", texts, "Text files whose characters the font must keep")->required();
    app.add_option("--outline-material", material, "Name of the outline material (empty: none)");
    app.add_option("--outline-width", outlineWidth, "Outline width of that material, in canvas units");
    app.add_option("--out", out, "Package file to write")->required();
    CLI11_PARSE(app, argc, argv);

    auto fontBytes = engine::paths::ReadFile(font);
    if (!fontBytes || fontBytes->empty()) {
        std::fprintf(stderr, "font-package: cannot read %s\n", font.c_str());
        return 1;
    }
    hb_set_t* unicodes = hb_set_create();
    // The end is exclusive: 0x20 (space) to 0x7E (tilde) go in, and 0x7F, the delete control,
    // stays out.
    for (hb_codepoint_t c = 0x20; c < 0x7F; ++c) hb_set_add(unicodes, c);
    // Marks the layout adds, and punctuation texts commonly gain.
    for (hb_codepoint_t c : {0x00A0u, 0x200Cu, 0x200Du, 0x200Eu, 0x200Fu, 0x2026u, 0x2019u, 0x201Cu, 0x201Du})
        hb_set_add(unicodes, c);
    for (const std::string& t : texts) {
        auto text = engine::paths::ReadFile(t);
        if (!text) {
            std::fprintf(stderr, "font-package: cannot read %s\n", t.c_str());
            return 1;
        }
        std::u32string cps;
        engine::utf8::Decode(*text, cps);
        // Both cases of every letter: a label may show its text in capitals.
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (char32_t c : cps) {
            // Drops controls such as tab (0x09) and line feed (0x0A), which break up the text file
            // but need no glyph.
            if (c < 0x20) continue;
            hb_set_add(unicodes, c);
            // newlocale gives null when the system lacks this locale. The letters are then kept
            // only as written, because the _l functions need a valid locale.
            if (utf8) {
                // A character without case maps to itself, and adding a value twice leaves the set
                // unchanged, so no letter test is needed.
                hb_set_add(unicodes, static_cast<hb_codepoint_t>(towupper_l(static_cast<wint_t>(c), utf8)));
                hb_set_add(unicodes, static_cast<hb_codepoint_t>(towlower_l(static_cast<wint_t>(c), utf8)));
            }
        }
    }

    // In read-only mode the blob points into fontBytes instead of copying it, so fontBytes must
    // stay alive and unchanged until the blob and face are done.
    hb_blob_t* blob = hb_blob_create(fontBytes->data(), static_cast<unsigned>(fontBytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_union(hb_subset_input_unicode_set(input), unicodes);
    hb_face_t* cut = input ? hb_subset_or_fail(face, input) : nullptr;
    if (!cut) {
        std::fprintf(stderr, "font-package: cannot cut %s\n", font.c_str());
        return 1;
    }
    hb_blob_t* cutBlob = hb_face_reference_blob(cut);
    unsigned cutSize = 0;
    // The pointer belongs to cutBlob. The bytes are copied into the entry's string below, before
    // the blob is released.
    const char* cutData = hb_blob_get_data(cutBlob, &cutSize);

    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(name, std::string(cutData, cutSize));
    // With the default width the entry's outlineWidth is 3 and its outlineColor is black at 0.7
    // alpha.
    if (!material.empty())
        entries.emplace_back(material, nlohmann::json{{"outlineWidth", outlineWidth},
                                                      {"outlineColor", {0.0, 0.0, 0.0, 0.7}}}
                                           .dump());
    const std::string package = engine::ResourcePackage::Build(entries);
    const bool ok = engine::paths::WriteFileAtomic(out, package);
    // The character count is the size of the requested set, which can include characters the
    // source font has no glyph for.
    std::printf("font-package: %s: %u characters, %zu -> %u bytes\n", out.c_str(), hb_set_get_population(unicodes),
                fontBytes->size(), cutSize);

    hb_blob_destroy(cutBlob);
    hb_face_destroy(cut);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    hb_set_destroy(unicodes);
    return ok ? 0 : 1;
}
