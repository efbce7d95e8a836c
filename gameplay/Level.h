// The merge board's controller: spawns the next block, lets the pointer aim and launch it, scores
// merges, runs the powers and the new-emoji offer, ends the game at the lose line, continues or
// restarts it, and saves and restores the board. One class, its concerns in separate files:
//   Level.cpp             creation, begin/end, the WAIT/AIM cycle, spawning, the next value
//   LevelAim.cpp          pointer aiming and launching
//   LevelMerge.cpp        merges, score, bursts, confetti, colours, powers, the offer
//   LevelLose.cpp         the lose line, continuing, restarting, one-time prompts
//   LevelPersistence.cpp  the saved board and the packaged starting boards
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "framework/LevelGeneric.h"
#include "gameplay/Block.h"
#include "gameplay/BlockData.h"
#include "gameplay/LevelItem.h"
#include "gameplay/LevelViews.h"
#include "game/Game.h"

class CameraShake;
class UIView;

namespace Plumdrop {

class Level : public Base::LevelGeneric<Level, LevelItem> {
public:
    enum class State : int32_t { WAIT = 0, AIM = 1 };

    static constexpr float DRAG_SENSITIVITY = 10.0f;  // world units per screen width of drag
    static constexpr int TotalLevel = 20;
    static constexpr const char* LEVELPATH = "Assets/Working/Emoji/Resources/Levels/";
    // Packaged boards: "Levels/Level" for board 0, "Levels/Level_N" for board N.
    static std::string PackagedBoardPath(int lid);

    Level();
    void Fields(engine::FieldVisitor& v) override;

    // The level the host is running, when it is this game's board.
    static Level* FromHost() { return Game::Instance() ? dynamic_cast<Level*>(Game::Instance()->GetLevel()) : nullptr; }

    // ---- scene values
    engine::Ref<engine::Node> backgroundRenderer;  // node of the board background's renderer
    std::string SkyboxMat;                         // library material of the sky
    engine::Ref<CameraShake> cameraShake;
    engine::Ref<engine::Node> tfLosePos;
    engine::TemplateRef blockTemplate;
    engine::Ref<engine::Node> tfMovingDirection;
    std::vector<engine::Ref<engine::Node>> confettis;
    engine::Ref<engine::Node> blockStartPoint;
    engine::TemplateRef templateExp, templateExpHeart, templateExpBomb, templateScore;
    float waitTime = 0.6f;
    float launchSpeed = 22.0f;
    float blockMinX = -2.2f;
    float blockMaxX = 2.2f;
    float gravity = 30.0f;
    std::vector<engine::Ref<Block>> blockList;
    float existingValueProb = 0.5f;
    engine::Ref<engine::Node> blockContainer;

    // ---- framework
    void BeginLevel(bool isRefresh) override;
    void EndLevel(bool isRefresh) override;
    void UpdateLevel(float dt) override;

    // ---- blocks
    void RemoveBlock(Block* block);

    // ---- merging, scoring, powers
    void OnMerge(engine::Vec3 pos, int lv);
    void OnExplodeAt(engine::Vec3 pos, int type);
    void OnBomb();
    void OnCombine();
    bool IsInPower() const { return isPower; }
    void OnOffOffer() { isShowNewEmoji = false; }

    // ---- losing, continuing, restarting
    void OnCheckLose(engine::Vec3 pos);
    void OnGoingToLose();
    void OnContinuePlay();
    void OnRestartGame();
    // The same restart onto packaged board `lid` instead of a random one (the tester's console).
    void OnRestartGameWithBoard(int lid);
    void OnClearData();
    bool isWaitingATT() const;

    // ---- persistence
    std::string OfflineLevelData() const;
    void SetOfflineLevelData(const std::string& text);
    engine::Routine LoadLevelDataOffline(int lid);
    void OnLoadLevel(int lv);
    // Design time only.
    void SaveLevelDataToJson(int _lid);
    void OnLoadLevelDirecty(int lid);
    engine::Routine LoadLevelData(int lid);

    // ---- reading the board (views, bot and script tools)
    State GetState() const { return state; }
    Block* GetActiveBlock() const { return activeBlock.Get(); }
    const std::vector<engine::Ref<Block>>& GetBlocks() const { return blockList; }
    int GetScore() const { return _score; }
    int GetMaxLevel() const { return maxLevel; }
    bool IsWin() const { return isWin; }
    bool IsShowingNewEmoji() const { return isShowNewEmoji; }
    void SetShowNewEmoji(bool on) { isShowNewEmoji = on; }
    float LoseLineZ() const;
    // True while a block can be aimed and launched.
    bool CanLaunch() const { return IsValidAim(); }
    // Launches the aimed block from x (clamped to the aim limits), as a pointer release there
    // would; false when nothing can be launched now.
    bool LaunchAt(float x);
    // Blocks launched by this level since it was created (pointer or LaunchAt).
    int LaunchCount() const { return launchCount_; }
    // {"score":..,"maxLevel":..,"state":"AIM","isWin":false,"activeBlock":i,"blocks":[{"value":..,
    // "state":"FREE","center":[x,y,z]},...]} with activeBlock the index in blocks or -1.
    std::string DumpState() const;
    // Saves the board when nothing on it moves: a block is being aimed (it is left out), every other
    // block rests, no merge is under way and the board is not being restored. True when it saved.
    bool SaveIfQuiet();

protected:
    void Awake() override;
    // Going to the background (or closing) keeps the board as it stands when that is safe.
    void OnApplicationPause(bool paused) override;
    void ProcessPointerDown(const Base::PointerEventData& e) override;
    void ProcessPointerUp(const Base::PointerEventData& e) override;
    void ProcessDrag(const Base::PointerEventData& e) override;

private:
    // Removes every block and the saved board before a new board is loaded.
    void ClearForRestart();
    friend struct LevelTestPeer;

    Block* SpawnBlock(int value);
    int FindRandomBlockValue();
    bool IsValidAim() const;
    void SetState(State newState);
    void CheckOldState(State s);
    void CheckNewState(State s);
    void OnHUDViewLoaded(UIView* view);
    float AimedX(float pointerX) const;
    void LaunchActive(float x);
    void SetMarkerX(float x);
    void ShowMarker(bool show);

    void OnShowOfferPower(int lv);
    void OnChangeColor();
    void OnCheckPermission();
    void OnWinViewShow(UIView* view);
    engine::Node* SpawnEffect(const engine::TemplateRef& tmpl, engine::Vec3 pos);

    LevelData GetLevelData(int lvID);
    // A block this far below the launch point has fallen off the board and can never come back.
    static constexpr float kLeftBoardDepth = 5.0f;
    bool HasLeftBoard(engine::Vec3 pos) const;
    void OnSaveCurrentStatus();
    void OnLoadLastStatus();
    void LevelDesignClearAll();
    Block* MakeBoardBlock(const BlockData& record, bool registerItem);
    LevelHud* Hud() const { return hudRef ? hud : nullptr; }

    engine::Ref<Block> activeBlock;
    State state = State::WAIT;
    float waitTimer = 0;
    float blockStartX = 0;
    float screenWidth = 540;
    bool isAimPressing = false;
    float aimStartPointerX = 0;
    engine::Vec3 gravityCache{0, -9.81f, 0};
    engine::Ref<engine::Component> hudRef;  // the HUD view; `hud` is only read while it lives
    LevelHud* hud = nullptr;
    bool isFirstTime = true;
    int lastValue = 0;
    bool isPower = false;
    int _score = 0;
    int launchCount_ = 0;
    int timeShowConfetti = 4;
    float timeShowOfferTimer = 0;
    float checkChainTimer = 0;
    bool isShowNewEmoji = false;
    int willShowOfferAtLv = 0;
    int lastOffer = 0;
    bool hasShowRatingGame = false;
    bool hasShowATT = false;
    std::string HAS_SHOW_RATE = "HAS_SHOW_RATE";
    std::string HAS_SHOW_ATT = "HAS_SHOW_ATT";
    std::string OFFLINE_LEVEL_SAVE = "OFFLINE_LEVEL_SAVE";
    int maxLevel = 0;
    bool isWin = false;
    engine::RoutineHandle restore_;
};

const char* ToString(Level::State state);

}  // namespace Plumdrop
