/*
 * Runs the turn cycle of a level: a timed wait, then a new block at the start point for the player
 * to aim. BeginLevel swaps in the level's gravity, requests the HUD and loads the last board;
 * EndLevel puts the old gravity back. SetState runs the leaving step of the old state before the
 * entering step of the new one. The blocks spawned here are kept in blockList, which also steers
 * the choice of the next value and feeds the state dump.
 */
#include "gameplay/Level.h"

#include <algorithm>

#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/CameraShake.h"
#include "engine/physics/PhysicsWorld.h"
#include "storage/OfflineData.h"
#include "ui/UIManager.h"

namespace Plumdrop {

const char* ToString(Level::State s) { return s == Level::State::AIM ? "AIM" : "WAIT"; }

Level::Level() {
    blockList.clear();
    existingValueProb = 0.5f;
    isFirstTime = true;
    timeShowConfetti = 4;
}

void Level::Fields(engine::FieldVisitor& v) {
    LevelGeneric::Fields(v);
    v.Field("backgroundRenderer", backgroundRenderer);
    v.Field("SkyboxMat", SkyboxMat);
    v.Field("cameraShake", cameraShake);
    v.Field("tfLosePos", tfLosePos);
    v.Field("blockTemplate", blockTemplate);
    v.Field("tfMovingDirection", tfMovingDirection);
    v.Field("confettis", confettis);
    v.Field("blockStartPoint", blockStartPoint);
    v.Field("templateExp", templateExp);
    v.Field("templateExpHeart", templateExpHeart);
    v.Field("templateExpBomb", templateExpBomb);
    v.Field("templateScore", templateScore);
    v.Field("waitTime", waitTime);
    v.Field("launchSpeed", launchSpeed);
    v.Field("blockMinX", blockMinX);
    v.Field("blockMaxX", blockMaxX);
    v.Field("gravity", gravity);
    v.Field("existingValueProb", existingValueProb);
    v.Field("blockContainer", blockContainer);
}

void Level::Awake() {
    LevelGeneric::Awake();
    screenWidth = GetWorld().GetInput().ScreenSize().x;
    if (screenWidth <= 0) screenWidth = 1;  // a zero-width screen must not divide by zero
    blockStartX = blockStartPoint ? blockStartPoint->Position().x : 0.0f;
    hasShowRatingGame = Orvex::OfflineData::GetBool(HAS_SHOW_RATE, false);
    hasShowATT = Orvex::OfflineData::GetBool(HAS_SHOW_ATT, false);
    OnChangeColor();
}

void Level::BeginLevel(bool isRefresh) {
    LevelGeneric::BeginLevel(isRefresh);
    hudRef.Reset();
    hud = nullptr;
    if (UIManager* ui = UIManager::Instance()) {
        // The view may arrive after this level is gone, so the callback holds a reference it can
        // test instead of a bare pointer.
        engine::Ref<Level> self(this);
        ui->PushView("UI/Views/HUDView", UILayer::FOREGROUND, [self](UIView* view) {
            if (Level* l = self.Get()) l->OnHUDViewLoaded(view);
        });
    }
    if (engine::PhysicsWorld* physics = engine::PhysicsWorld::Current()) {
        // Saved for EndLevel, so the two calls must pair up: beginning twice in a row would save
        // the level's own gravity as the one to restore.
        gravityCache = physics->Gravity();
        physics->SetGravity({0, -gravity, 0});
    }
    activeBlock.Reset();
    // Assigned directly, so the steps of SetState do not run here; that is why activeBlock is
    // cleared by hand just above.
    state = State::WAIT;
    isAimPressing = false;
    OnLoadLastStatus();
}

void Level::OnHUDViewLoaded(UIView* view) {
    auto* h = dynamic_cast<LevelHud*>(view);
    if (!h) {
        hudRef.Reset();
        hud = nullptr;
        return;
    }
    // Both point to the same object: hudRef as a component reference, hud through its LevelHud
    // side. They are set and cleared together.
    hudRef = engine::Ref<engine::Component>(static_cast<engine::Component*>(view));
    hud = h;
    hud->SetLevel(this);
    hud->SetSmallerID(maxLevel - hud->DetalSmallID());
    hud->OnSetProggressImage();
    // A board restored while the HUD was still arriving would otherwise show 0 until the first merge.
    if (_score > 0) hud->ShowScore(_score);
}

void Level::EndLevel(bool isRefresh) {
    LevelGeneric::EndLevel(isRefresh);
    hudRef.Reset();
    hud = nullptr;
    if (engine::PhysicsWorld* physics = engine::PhysicsWorld::Current()) physics->SetGravity(gravityCache);
}

void Level::UpdateLevel(float dt) {
    LevelGeneric::UpdateLevel(dt);
    timeShowOfferTimer += dt;
    // A value above 0 marks an offer as pending, and the countdown runs only then. Once it is
    // below 0 the call repeats on each update until the value drops back to 0.
    if (willShowOfferAtLv > 0) {
        checkChainTimer -= dt;
        if (checkChainTimer < 0) OnShowOfferPower(willShowOfferAtLv);
    }
    if (state == State::WAIT) {
        waitTimer += dt;
        if (waitTimer >= waitTime) SetState(State::AIM);
    }
}

void Level::SetState(State newState) {
    // Asking for the current state does nothing, so a repeated WAIT does not restart the timer and
    // a repeated AIM does not spawn a second block.
    if (newState == state) return;
    CheckOldState(state);
    state = newState;
    CheckNewState(newState);
}

void Level::CheckOldState(State s) {
    // Only the reference is dropped; the block itself stays in blockList.
    if (s == State::AIM) activeBlock.Reset();
}

// Entering WAIT restarts the wait timer. Entering AIM saves the board and spawns the next block,
// except that the first entry skips the save.
void Level::CheckNewState(State s) {
    if (s == State::WAIT) {
        waitTimer = 0;
        return;
    }
    // The save comes before the new block exists, so it never holds a block being aimed.
    if (isFirstTime)
        isFirstTime = false;
    else
        OnSaveCurrentStatus();
    // The result is null when spawning fails. The level is then in AIM without a block, and
    // IsValidAim answers false.
    activeBlock = SpawnBlock(FindRandomBlockValue());
    if (Block* b = activeBlock.Get()) {
        b->Appear();
        SetMarkerX(b->GetNode()->Position().x);
    }
    isPower = false;
}

Block* Level::SpawnBlock(int value) {
    if (!blockTemplate) {
        engine::log::Error("[Level]", "no block template; nothing spawned");
        return nullptr;
    }
    Block* b = SpawnItem<Block>(blockTemplate.asset, blockContainer.Get());
    if (!b) return nullptr;
    if (blockStartPoint) b->GetNode()->SetPosition(blockStartPoint->Position());
    b->SetValue(value);
    blockList.push_back(engine::Ref<Block>(b));
    return b;
}

// Takes the block off the list without destroying its node; a block that is not listed changes
// nothing.
void Level::RemoveBlock(Block* block) {
    auto it = std::find_if(blockList.begin(), blockList.end(), [block](const engine::Ref<Block>& r) {
        return r.Get() == block;
    });
    if (it != blockList.end()) blockList.erase(it);
}

// Picks the next value in one of two ways: with probability existingValueProb it follows a random
// block on the board, otherwise, or on an empty board, it gives 0 or 1. lastValue carries over
// between calls so that the same value does not come twice in a row by the first way, nor 0 or 1
// by the second.
int Level::FindRandomBlockValue() {
    auto& random = engine::Random::Global();
    // Destroyed blocks may still sit in the list until their level pass; they are not on the board.
    std::erase_if(blockList, [](const engine::Ref<Block>& r) { return !r; });
    if (!blockList.empty()) {
        const int index = random.Range(0, int(blockList.size()));
        // Two below the drawn block, kept within 0 to 6: a 5 gives 3, a 1 gives 0 and a 12 gives
        // 6. The purge above is what allows the call without a null check.
        int v = std::clamp(blockList[size_t(index)]->GetValue() - 2, 0, 6);
        if (random.Value() < existingValueProb) {
            // If the last value was 3 and 3 comes up again, the result is 4. The step comes after
            // the clamp, so 7 is possible.
            if (v == lastValue) v += 1;
            lastValue = v;
            return v;
        }
    }
    // Drawn even when the branches below do not use it, so each pass through here takes the same
    // number of draws from the shared generator.
    const float r = random.Value();
    // 0 and 1 take turns; the draw decides only when the last value was something else.
    if (lastValue == 0)
        lastValue = 1;
    else if (lastValue == 1)
        lastValue = 0;
    else
        lastValue = r >= 0.5f ? 1 : 0;
    return lastValue;
}

// The level enters AIM when the block is spawned and merely told to appear, so the block's own
// state is checked as well. Aiming is also refused while a new emoji is being shown.
bool Level::IsValidAim() const {
    const Block* b = activeBlock.Get();
    return state == State::AIM && b && b->IsAiming() && !isShowNewEmoji;
}

float Level::LoseLineZ() const { return tfLosePos ? tfLosePos->Position().z : 0.0f; }

namespace {
void AppendNumber(std::string& out, float v) { board::AppendFloat(out, v); }
}  // namespace

// Writes the level as one line of JSON. activeBlock is an index into the blocks written here, or
// -1 when there is none.
std::string Level::DumpState() const {
    std::string out = "{\"score\":" + std::to_string(_score) + ",\"maxLevel\":" + std::to_string(maxLevel) +
                      ",\"state\":\"" + ToString(state) + "\",\"isWin\":" + (isWin ? "true" : "false");
    int activeIndex = -1;
    std::string blocks;
    int i = 0;
    for (const auto& ref : blockList) {
        const Block* b = ref.Get();
        // Destroyed blocks are not counted, so indexes can differ from those in blockList: with a
        // destroyed entry first, then A, then an active B, activeBlock is 1.
        if (!b) continue;
        if (b == activeBlock.Get()) activeIndex = i;
        // The counter also places the commas: it is 0 only for the first block written, which gets
        // none.
        if (i++) blocks += ',';
        const engine::Vec3 c = b->GetCenterPosition();
        blocks += "{\"value\":" + std::to_string(b->GetValue()) + ",\"state\":\"" + ToString(b->GetState()) +
                  "\",\"center\":[";
        AppendNumber(blocks, c.x);
        blocks += ',';
        AppendNumber(blocks, c.y);
        blocks += ',';
        AppendNumber(blocks, c.z);
        blocks += "]}";
    }
    out += ",\"activeBlock\":" + std::to_string(activeIndex) + ",\"blocks\":[" + blocks + "]}";
    return out;
}

}  // namespace Plumdrop
