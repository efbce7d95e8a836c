/*
 * Looks up an emoji's colour in its library material, falling back to white.
 */
#include "gameplay/EmojiInfo.h"

#include "gameplay/SceneBridge.h"

namespace Plumdrop {

engine::Color EmojiInfo::GetColor() const {
    if (mat.empty()) return engine::Color::White();
    return scene::LibraryColor(mat, "_Color", engine::Color::White());
}

}  // namespace Plumdrop
