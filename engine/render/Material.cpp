/*
 * Keeps a material's named colours in a small fixed table inside the object, so adding one
 * allocates no memory. The factories fill in the names their shader kind reads, SetColor updates
 * or appends through Find, and GradientColors picks the right pair of names for the kind.
 */
#include "engine/render/Material.h"

#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {

Material Material::Lit(Color color) {
    Material m(ShaderKind::Lit);
    m.SetColor("_Color", color);
    return m;
}

Material Material::Unlit(Color color) {
    Material m(ShaderKind::Unlit);
    m.SetColor("_Color", color);
    return m;
}

Material Material::Gradient(Color top, Color bottom) {
    Material m(ShaderKind::Gradient);
    m.SetColor("_ColorTop", top);
    m.SetColor("_Color", bottom);
    m.castShadows = false;
    return m;
}

Material Material::Sky(Color top, Color bottom) {
    Material m(ShaderKind::Sky);
    m.SetColor("_Color2", top);
    m.SetColor("_Color1", bottom);
    m.castShadows = false;
    return m;
}

int Material::Find(std::string_view name) const {
    for (int i = 0; i < count_; ++i) {
        const char* n = colors_[i].name.data();
        // Comparing lengths first keeps "_Color" from matching "_ColorTop"; the view itself need
        // not be null-terminated.
        if (std::strlen(n) == name.size() && std::memcmp(n, name.data(), name.size()) == 0) return i;
    }
    return -1;
}

bool Material::SetColor(std::string_view name, Color value) {
    int i = Find(name);
    if (i >= 0) {
        colors_[i].value = value;
        return true;
    }
    // Reached only for new names, so a full table still accepts changes to existing colours. The
    // limit of 23 characters leaves room for the terminator in the 24-byte array.
    if (name.empty() || name.size() > kMaxNameLength || count_ >= kMaxColors) {
        log::Warning("[Render]", "material colour '" + std::string(name) + "' refused (name too long or table full)");
        return false;
    }
    Entry& e = colors_[count_++];
    std::memcpy(e.name.data(), name.data(), name.size());
    // Find measures stored names with strlen, so the terminator is required.
    e.name[name.size()] = '\0';
    e.value = value;
    return true;
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    int i = Find(name);
    return i >= 0 ? colors_[i].value : fallback;
}

bool Material::HasColor(std::string_view name) const { return Find(name) >= 0; }

void Material::GradientColors(Color& top, Color& bottom) const {
    // A colour that was never set comes back as white, GetColor's default.
    if (kind == ShaderKind::Sky) {
        top = GetColor("_Color2");
        bottom = GetColor("_Color1");
    } else {
        top = GetColor("_ColorTop");
        bottom = GetColor("_Color");
    }
}

}  // namespace engine
