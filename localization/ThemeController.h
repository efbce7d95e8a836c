// The interface's colour theme, dark or light, with one palette for each. The choice is stored;
// theme components re-apply it whenever the event hub announces a theme change.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/math/Math.h"

// Palette index.
enum class ThemeColorID : int32_t {
    BACKGROUND_NORMAL = 0,
    BACKGROUND_MEDIUM = 1,
    BACKGROUND_HARD = 2,
    TEXT_WHITE = 3,
    TEXT_BLACK = 4,
    TEXT_MEDIUM = 5,
    OUTLINE = 6,  // the outline of a themed text
};

class ThemeController : public engine::SingletonMonoBehavior<ThemeController> {
public:
    // Storage key; the stored bool is true when the light theme is chosen.
    static constexpr const char* OFFLINETHEMESDARKETTING = "OFFLINETHEMESDARKETTING";

    void Fields(engine::FieldVisitor& v) override;

    bool IsDarkTheme() const { return themeDark; }
    // Stores the choice; theme components follow once the change is announced.
    void IsDarkTheme(bool value);
    // The current palette's colour, its first colour for an index outside it (white when empty).
    engine::Color getColorByID(ThemeColorID color) const;
    engine::Color getColorByID(int color) const;
    // Whether the current palette holds the index (the first colour stands in for one it does not).
    bool HasColor(ThemeColorID color) const;

    std::vector<engine::Color> DarkColor;
    std::vector<engine::Color> LightColor;

protected:
    void Awake() override;

private:
    bool themeDark = true;
};
