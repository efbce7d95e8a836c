// The level host: loads a level scene over the main scene, drives its level every frame, physics
// step and after-frame pass, pauses play through the engine's time scale, records the result,
// reloads, unloads and leads back home. One per game, reachable through Game::Instance().
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "engine/ui/UIEventSystem.h"
#include "framework/EventData.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine
namespace Base {
class Level;
}
class UIView;

class Game : public engine::Component {
public:
    enum class State : int32_t { IDLE = -1, INTRO = 0, LOADING = 1, RUN = 2, RESULT = 3 };

    static constexpr const char* kLevelScene = "Emoji";
    static constexpr const char* kHomeView = "UI/Views/HomeView";

    // Answers "which UI elements are under this point" (fills `hits`). Unset, the current UI event
    // system is asked; with neither, nothing is ever over the UI.
    using UIRaycaster =
        std::function<void(const Base::PointerEventData& at, std::vector<engine::ui::UIRaycastHit>& hits)>;
    static void SetUIRaycaster(UIRaycaster raycaster) { uiRaycaster_ = std::move(raycaster); }

    static Game* Instance() { return instance_.Get(); }

    // ---- queries and simple commands
    Base::Level* GetLevel() const;
    State GetState() const { return state; }
    bool IsRunning() const { return state == State::INTRO || state == State::RUN; }
    bool IsLoading() const { return state == State::LOADING; }
    bool IsPaused() const { return pauseCount > 0; }
    bool HasWon() const { return hasWon; }
    float GetDeltaTime() const { return deltaTime; }
    int GetPauseCount() const { return pauseCount; }
    float GetGameSpeed() const { return gameSpeed; }
    void SetState(State s) { state = s; }
    void PauseGame();
    void ResumeGame();
    void SetGameSpeed(float speed);
    void SetWin();
    void ForceWin();
    void SetLose();
    void NotifyEndResult();
    void ResetLevel(bool force = false);

    // ---- level variables (kept across a reload of the same level)
    void ClearLevelVariables() { levelVariableMap.clear(); }
    void SetLevelVariable(const std::string& name, std::any value);
    // Empty when absent.
    std::any GetLevelVariable(const std::string& name) const;
    // The default when absent, or (logged) when the value is not an integer.
    int GetLevelIntVariable(const std::string& name, int defaultValue = 0) const;

    bool IsTouchOverUI(engine::Vec2 screenPoint);

    // ---- level life
    void Startup(Base::Level* level);
    void InitLevel(Base::Level* level, bool isRefresh = false);
    void UninitLevel(Base::Level* level, bool isRefresh = false);

    // ---- routines (started on the host)
    engine::Routine Startup();
    engine::Routine LoadLevelRoutine(std::string name, bool isRefresh, bool needUITransition = true,
                                     UIView* view = nullptr);
    void LoadLevelWithName(const std::string& name, bool isRefresh, UIView* view = nullptr);
    void UnloadLevel(bool isRefresh);
    engine::Routine UnloadLevelRoutine(bool isRefresh);
    void BackToHome(UIView* view = nullptr);
    engine::Routine BackToHomeRoutine(UIView* view = nullptr);
    engine::Routine UnloadSceneRoutine(engine::Ref<engine::Scene> scene);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // The application in the background holds play through the same nesting pause as the views.
    void OnApplicationPause(bool paused) override;

private:
    bool Dispatching() const;
    // The load found nothing to play: the overlay goes, the player lands on the home view.
    engine::Routine RecoverFromFailedLoad(engine::Ref<engine::Scene> scene, bool faded);

    static inline engine::Ref<Game> instance_;
    static inline UIRaycaster uiRaycaster_;

    State state = State::IDLE;
    engine::Ref<Base::Level> level;
    Base::PointerEventData testHitEventData;
    std::vector<engine::ui::UIRaycastHit> testHitResults;
    int uiLayer = -1;
    float deltaTime = 0;
    int pauseCount = 0;
    float gameSpeed = 1.0f;
    std::unordered_map<std::string, std::any> levelVariableMap;
    bool hasWon = false;
    bool heldByApplication_ = false;  // this host holds one pause for the application's background
};
