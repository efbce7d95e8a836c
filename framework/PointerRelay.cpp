/*
 * Keeps one input handler registered while the component is enabled and turns each engine pointer
 * event into a call on the current level. The handler id doubles as the listening flag: enabling
 * twice adds nothing, and disabling followed by destruction removes the handler just once.
 */
#include "framework/PointerRelay.h"

#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "framework/Level.h"
#include "game/Game.h"

namespace Base {

void PointerRelay::OnEnable() {
    if (handlerId_) return;
    handlerId_ = GetWorld().GetInput().AddHandler(
        [this](const engine::PointerEvent& e) {
            // Looked up for each event, so a level replaced while listening gets the next event
            // without registering again.
            Game* host = Game::Instance();
            Level* level = host ? host->GetLevel() : nullptr;
            if (!level) return false;
            record_.pointerId = e.pointerId;
            record_.position = e.position;
            record_.pressPosition = e.pressPosition;
            record_.delta = e.delta;
            switch (e.type) {
                case engine::PointerEvent::Type::Down: level->OnPointerDown(record_); break;
                case engine::PointerEvent::Type::Drag: level->OnDrag(record_); break;
                case engine::PointerEvent::Type::Up: level->OnPointerUp(record_); break;
            }
            return true;
        },
        kPriority);
}

void PointerRelay::OnDisable() { StopListening(); }

// Destruction skips OnDisable; the handler must not outlive this component.
void PointerRelay::OnDestroy() { StopListening(); }

void PointerRelay::StopListening() {
    if (!handlerId_) return;
    GetWorld().GetInput().RemoveHandler(handlerId_);
    handlerId_ = 0;
}

}  // namespace Base
