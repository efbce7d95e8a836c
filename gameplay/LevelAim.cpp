// Aiming with the pointer and launching the block at the start point.
#include <algorithm>

#include "gameplay/CameraBlock.h"
#include "gameplay/Level.h"

namespace Plumdrop {

// Measured from where the aim began, not incrementally: a whole screen width moves DRAG_SENSITIVITY.
float Level::AimedX(float pointerX) const {
    const float x = blockStartX + (pointerX - aimStartPointerX) / screenWidth * DRAG_SENSITIVITY;
    return std::clamp(x, std::min(blockMinX, blockMaxX), std::max(blockMinX, blockMaxX));
}

void Level::SetMarkerX(float x) {
    engine::Node* marker = tfMovingDirection.Get();
    if (!marker) return;
    engine::Vec3 p = marker->Position();
    p.x = x;
    marker->SetPosition(p);
}

void Level::ShowMarker(bool show) {
    if (engine::Node* marker = tfMovingDirection.Get()) marker->SetActive(show);
}

void Level::ProcessPointerDown(const Base::PointerEventData& e) {
    if (IsValidAim()) {
        isAimPressing = true;
        aimStartPointerX = e.pressPosition.x;
        ShowMarker(true);
    }
    if (LevelHud* h = Hud()) h->OnDisableTutorial();
}

void Level::ProcessDrag(const Base::PointerEventData& e) {
    if (!IsValidAim()) return;
    if (isAimPressing) {
        const float x = AimedX(e.position.x);
        activeBlock->SetX(x);
        SetMarkerX(x);
        return;
    }
    // The press came while the block was still appearing: aim from here, without a jump.
    isAimPressing = true;
    aimStartPointerX = e.position.x;
}

void Level::ProcessPointerUp(const Base::PointerEventData& e) {
    if (!isAimPressing) return;
    isAimPressing = false;
    if (IsValidAim()) LaunchActive(AimedX(e.position.x));
    ShowMarker(false);
}

void Level::LaunchActive(float x) {
    Block* b = activeBlock.Get();
    b->SetX(x);
    b->Launch(launchSpeed);
    ++launchCount_;
    if (CameraBlock* display = CameraBlock::Instance()) display->OnHideBlock(false);
    SetState(State::WAIT);
}

bool Level::LaunchAt(float x) {
    if (!IsValidAim()) return false;
    isAimPressing = false;
    LaunchActive(std::clamp(x, std::min(blockMinX, blockMaxX), std::max(blockMinX, blockMaxX)));
    ShowMarker(false);
    return true;
}

}  // namespace Plumdrop
