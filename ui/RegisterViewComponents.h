// The game's view components by the names their templates use, and what the views share:
// their handler table and the soft check of template references.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {
class Component;
namespace ui {
class HandlerTable;
}
}  // namespace engine

void RegisterViewComponents();

namespace views {

// The handler table on the component's node, added when the node has none.
engine::ui::HandlerTable& Handlers(engine::Component& owner);

// One log line when a template left a reference empty; the view goes on without it.
void RequireRef(const engine::Component& owner, std::string_view field, bool present);
template <class T>
bool Require(const engine::Component& owner, std::string_view field, const engine::Ref<T>& ref) {
    RequireRef(owner, field, bool(ref));
    return bool(ref);
}

// Sound effects by id through the view manager's route to the sound system; silent when unset.
void PlaySfx(int id);

// The platform store's page of this game, for the configured application identifier; empty (and
// logged) when that identifier is not a package name.
std::string StoreLink();
// Opens it; nothing is opened for an identifier that gives no link.
void OpenStoreLink();
// Opens a link with the system's opener. Unset on this platform: the link is logged.
inline std::function<void(const std::string&)> openLink;
void OpenLink(const std::string& url);

// Localized text by id; the id itself when the current language has none.
std::string Localize(std::string_view id);
// The text with "{0}" replaced by the number.
std::string LocalizeWithNumber(std::string_view id, long long number);
// The emoji atlas sprite of a block value (empty when there is no atlas).
std::string EmojiSprite(int value);

}  // namespace views
