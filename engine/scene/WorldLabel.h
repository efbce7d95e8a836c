// Text that belongs to a place in the world ("+128" over a merge): projected to the screen every
// frame and drawn in the 2D pass with an outline. It sizes like a world object (a line is `height`
// units tall) and follows its node, so an Animator or code that moves, scales or fades it just works.
//   { "type": "WorldLabel", "text": "+8", "color": "#FFE14D", "height": 0.6, "outline": 3 }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/text/TextLayout.h"
#include "engine/scene/Roster.h"

namespace engine {

class WorldLabel : public Component {
public:
    ~WorldLabel() override;

    // Designer fields.
    std::string text;
    Color color = Color::White();
    Color outlineColor{0.16f, 0.12f, 0.22f, 1.0f};
    int outline = 3;        // pixels at `pixelSize`; 0 draws none
    float height = 0.8f;    // world units of one line
    int pixelSize = 56;     // resolution the glyphs are made at
    std::string font = "Fonts/NotoSans-Bold.ttf";
    Vec2 screenOffset{0, 0};  // pixels, added after projection
    float alpha = 1.0f;       // multiplies both colours; an Animator's "alpha" track drives it

    void Fields(FieldVisitor& v) override;

    void SetText(std::string value) { text = std::move(value); }
    const std::string& Text() const { return text; }
    void SetColor(Color c) { color = c; }
    void SetAlpha(float a) { alpha = Clamp01(a); }
    void OnAnimatedValue(std::string_view property, float value) override;

    static const Roster<WorldLabel>& All() { return roster_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class SceneRenderer;
    // The scene renderer's layout cache for this label.
    std::shared_ptr<const TextLayout> layout_;
    std::string layoutText_;
    TextStyle layoutStyle_;
    uint64_t layoutOwner_ = 0;
    uint64_t layoutResets_ = 0;  // the text engine's resets when it was laid out
    static Roster<WorldLabel> roster_;
};

}  // namespace engine
