/*
 * Hosts one level at a time and carries it through load, play, result, reload and return home.
 * `state`, `level` and `pauseCount` together decide whether a frame reaches the level. The load,
 * unload and home routines run across many frames, set LOADING first and detach `level` before its
 * scene is unloaded, so nothing is forwarded to a level on its way out. A new level passes through
 * InitLevel, which calls its Init and then BeginLevel. Pauses nest by count, and time runs again
 * when the last one is released.
 */
#include "game/Game.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "framework/Level.h"
#include "ui/UIManager.h"
#include "ui/UIView.h"

namespace {
constexpr const char* kTag = "[Game]";
}

void Game::Awake() {
    instance_ = this;
    state = State::IDLE;
    pauseCount = 0;
    gameSpeed = 1.0f;
    levelVariableMap.clear();
    GetWorld().GetTime().targetFrameRate = 60;
    testHitEventData = Base::PointerEventData{};
    testHitEventData.pointerId = -1;
    testHitResults.clear();
    testHitResults.reserve(16);
    uiLayer = GetWorld().NameToLayer("UI");
}

void Game::OnDestroy() {
    // A host created later overwrites `instance_` in its own Awake; the check keeps the older
    // host's destruction from clearing that newer registration.
    if (instance_.Get() == this) instance_.Reset();
}

Base::Level* Game::GetLevel() const { return level.Get(); }

// ---------------------------------------------------------------- dispatch

bool Game::Dispatching() const { return IsRunning() && level && pauseCount <= 0; }

void Game::Update() {
    // A finished level keeps its frame updates (effects, views) but no physics or late calls.
    if ((IsRunning() || state == State::RESULT) && level && pauseCount <= 0) {
        deltaTime = GetWorld().GetTime().deltaTime;
        level->UpdateLevel(deltaTime);
    }
}

void Game::FixedUpdate() {
    if (Dispatching()) level->FixedUpdateLevel(engine::Time::kFixedDelta);
}

void Game::LateUpdate() {
    if (Dispatching()) level->LateUpdateLevel(GetWorld().GetTime().deltaTime);
}

// ---------------------------------------------------------------- pause and results

void Game::PauseGame() {
    // Only the step from 0 to 1 stops time; two pauses therefore need two resumes, and the first
    // of those leaves the time scale at 0.
    if (pauseCount++ == 0) GetWorld().GetTime().timeScale = 0;
}

void Game::ResumeGame() {
    // An unmatched resume takes the count from 0 to -1; putting it back to 0 lets the next
    // PauseGame see 0 again and stop time.
    if (--pauseCount <= 0) {
        GetWorld().GetTime().timeScale = gameSpeed;
        pauseCount = 0;
    }
}

void Game::OnApplicationPause(bool paused) {
    // Repeated notices with the same value are dropped, so the application holds at most one pause
    // and releases only one it took.
    if (paused == heldByApplication_) return;
    heldByApplication_ = paused;
    paused ? PauseGame() : ResumeGame();
}

void Game::SetGameSpeed(float speed) {
    // Written as a negation so that NaN, which fails the comparison, is replaced too, along with
    // negative speeds.
    if (!(speed >= 0)) {
        engine::log::Warning(kTag, "game speed must be 0 or more; 1 used");
        speed = 1.0f;
    }
    gameSpeed = speed;
    if (pauseCount <= 0) GetWorld().GetTime().timeScale = speed;
}

void Game::SetWin() {
    // Only a running level can be decided, so the first result stands: a SetLose after a SetWin
    // finds RESULT and changes nothing.
    if (!IsRunning()) return;
    hasWon = true;
    state = State::RESULT;
}

void Game::ForceWin() { SetWin(); }

void Game::SetLose() {
    if (!IsRunning()) return;
    hasWon = false;
    state = State::RESULT;
}

void Game::NotifyEndResult() {
    if (state == State::RESULT) ResetLevel(true);
}

void Game::ResetLevel(bool force) {
    if (!force && !IsRunning()) return;
    Base::Level* current = level.Get();
    if (!current) return;
    engine::Scene* scene = current->GetNode()->GetScene();
    if (!scene) {
        engine::log::Error(kTag, "the level has no scene; reset ignored");
        return;
    }
    // The refresh flag keeps the level variables through the reload, and the routine takes the
    // scene name by value because the scene is unloaded before the name is used again.
    StartRoutine(LoadLevelRoutine(scene->Name(), true, true, nullptr));
}

// ---------------------------------------------------------------- level variables

void Game::SetLevelVariable(const std::string& name, std::any value) { levelVariableMap[name] = std::move(value); }

std::any Game::GetLevelVariable(const std::string& name) const {
    auto it = levelVariableMap.find(name);
    return it == levelVariableMap.end() ? std::any{} : it->second;
}

int Game::GetLevelIntVariable(const std::string& name, int defaultValue) const {
    auto it = levelVariableMap.find(name);
    if (it == levelVariableMap.end()) return defaultValue;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing; the match is
    // exact, so a stored long or bool also yields the default.
    if (const int* v = std::any_cast<int>(&it->second)) return *v;
    engine::log::Warning(kTag, "level variable " + name + " is not an integer; default used");
    return defaultValue;
}

// ---------------------------------------------------------------- UI hit test

bool Game::IsTouchOverUI(engine::Vec2 screenPoint) {
    testHitEventData.position = screenPoint;
    testHitEventData.pressPosition = screenPoint;
    testHitResults.clear();
    if (uiRaycaster_)
        uiRaycaster_(testHitEventData, testHitResults);
    else if (engine::ui::UIEventSystem* events = engine::ui::UIEventSystem::Current())
        events->RaycastAll(screenPoint, testHitResults);
    for (const engine::ui::UIRaycastHit& hit : testHitResults)
        if (hit.layer == uiLayer) return true;
    return false;
}

// ---------------------------------------------------------------- level life

void Game::Startup(Base::Level* newLevel) {
    InitLevel(newLevel, false);
    state = State::RUN;
}

void Game::InitLevel(Base::Level* newLevel, bool isRefresh) {
    level = newLevel;
    if (!newLevel) {
        engine::log::Error(kTag, "InitLevel without a level; nothing to play");
        return;
    }
    newLevel->Init(this);
    deltaTime = 0;
    newLevel->BeginLevel(isRefresh);
}

void Game::UninitLevel(Base::Level* old, bool isRefresh) {
    if (!isRefresh) ClearLevelVariables();
    if (engine::Exists(old)) old->EndLevel(isRefresh);
}

// ---------------------------------------------------------------- routines

engine::Routine Game::Startup() {
    state = State::LOADING;
    StartRoutine(LoadLevelRoutine(kLevelScene, false, true, nullptr));
    // The load goes on after this ends; until it finishes the state reads IDLE.
    while (UIManager::Instance() && UIManager::Instance()->IsInTransition()) co_await engine::NextFrame{};
    state = State::IDLE;
}

engine::Routine Game::LoadLevelRoutine(std::string name, bool isRefresh, bool needUITransition, UIView* viewArg) {
    // The view may be destroyed while the overlay fades in, so a Ref tracks it across the waits;
    // `viewArg` afterwards only tells whether a view was given and is not dereferenced.
    engine::Ref<UIView> view = viewArg;
    state = State::LOADING;
    if (needUITransition)
        if (UIManager* m = UIManager::Instance()) co_await m->FadeInOverlay();

    if (viewArg) {
        if (view) view->OnClose();
        view.Reset();
        while (UIManager::Instance() && !UIManager::Instance()->IsReady()) co_await engine::NextFrame{};
    }

    engine::World& world = GetWorld();
    std::shared_ptr<engine::SceneOperation> load;
    if (Base::Level* old = level.Get()) {
        engine::Ref<engine::Scene> oldScene = old->GetNode()->GetScene();
        // Dropped before EndLevel and the waits below; Update and the other passes then find no
        // level. `oldScene` is taken first because the level leads to it.
        level.Reset();
        UninitLevel(old, isRefresh);
        if (oldScene) co_await UnloadSceneRoutine(oldScene);
        co_await engine::NextFrame{};
        co_await world.UnloadUnusedAssets();
        co_await engine::NextFrame{};
        load = world.LoadSceneAsync(name);
    } else {
        // The first load: nothing to release, no extra frames.
        load = world.LoadSceneAsync(name);
    }

    if (!load) {
        engine::log::Error(kTag, "level scene " + name + " cannot be loaded; back to the home view");
        co_await RecoverFromFailedLoad(nullptr, needUITransition);
        co_return;
    }
    while (!load->IsDone()) co_await engine::NextFrame{};

    // The level of the scene just loaded; any loaded level when that scene has none of its own.
    std::vector<Base::Level*> found;
    world.FindObjectsOfType(found);
    Base::Level* next = nullptr;
    // Another loaded scene may hold a level too, so the search result's first entry is not enough:
    // the scene must match.
    for (Base::Level* l : found)
        if (l->GetNode()->GetScene() == load->GetScene()) {
            next = l;
            break;
        }
    if (!next && !found.empty()) next = found.front();
    if (!next) {
        engine::log::Error(kTag, "scene " + name + " holds no level; back to the home view");
        co_await RecoverFromFailedLoad(load->GetScene(), needUITransition);
        co_return;
    }
    world.SetActiveScene(next->GetNode()->GetScene());
    InitLevel(next, isRefresh);

    if (needUITransition)
        if (UIManager* m = UIManager::Instance()) co_await m->FadeOutOverlay();
    // Set last: while the state is LOADING no pass reaches the level, so it has begun but stands
    // still until the overlay is gone.
    state = State::RUN;
}

// Takes a null scene when the load never started, or the loaded scene without a level, which has
// to go. `faded` repeats whether the overlay was raised, so it is lowered only in that case.
engine::Routine Game::RecoverFromFailedLoad(engine::Ref<engine::Scene> scene, bool faded) {
    if (scene) co_await UnloadSceneRoutine(scene);
    if (UIManager* m = UIManager::Instance()) {
        m->PushView(kHomeView, UILayer::FOREGROUND, nullptr);
        while (UIManager::Instance() && UIManager::Instance()->IsInTransition()) co_await engine::NextFrame{};
        if (faded)
            if (UIManager* mm = UIManager::Instance()) co_await mm->FadeOutOverlay();
    }
    state = State::IDLE;
}

void Game::LoadLevelWithName(const std::string& name, bool isRefresh, UIView* view) {
    StartRoutine(LoadLevelRoutine(name, isRefresh, true, view));
}

void Game::UnloadLevel(bool isRefresh) { StartRoutine(UnloadLevelRoutine(isRefresh)); }

engine::Routine Game::UnloadSceneRoutine(engine::Ref<engine::Scene> scene) {
    if (!scene) co_return;
    // The roots are switched off first and the unload starts a frame later; the scene can vanish
    // during that frame, hence the second check.
    for (engine::Node* root : scene->RootObjects())
        if (engine::Exists(root)) root->SetActive(false);
    co_await engine::NextFrame{};
    if (!scene) co_return;
    auto op = GetWorld().UnloadSceneAsync(scene.Get());
    if (!op) co_return;
    while (!op->IsDone()) co_await engine::NextFrame{};
}

engine::Routine Game::UnloadLevelRoutine(bool isRefresh) {
    // The earlier state is put back at the end, unlike in BackToHomeRoutine, which finishes in
    // IDLE. A restored RUN dispatches nothing while `level` is empty.
    const State remembered = state;
    state = State::LOADING;
    Base::Level* old = level.Get();
    engine::Ref<engine::Scene> oldScene = old ? old->GetNode()->GetScene() : nullptr;
    level.Reset();
    UninitLevel(old, isRefresh);
    if (old && oldScene) co_await UnloadSceneRoutine(oldScene);
    co_await engine::NextFrame{};
    co_await GetWorld().UnloadUnusedAssets();
    co_await engine::NextFrame{};
    state = remembered;
}

void Game::BackToHome(UIView* view) { StartRoutine(BackToHomeRoutine(view)); }

engine::Routine Game::BackToHomeRoutine(UIView* viewArg) {
    engine::Ref<UIView> view = viewArg;
    state = State::LOADING;
    if (UIManager* m = UIManager::Instance()) co_await m->FadeInOverlay();
    if (viewArg) {
        if (view) view->OnClose();
        view.Reset();
        while (UIManager::Instance() && !UIManager::Instance()->IsReady()) co_await engine::NextFrame{};
    }
    if (Base::Level* old = level.Get()) {
        engine::Ref<engine::Scene> oldScene = old->GetNode()->GetScene();
        level.Reset();
        UninitLevel(old, false);
        if (oldScene) co_await UnloadSceneRoutine(oldScene);
        co_await engine::NextFrame{};
        co_await GetWorld().UnloadUnusedAssets();
        co_await engine::NextFrame{};
    }
    // The home view is pushed under the raised overlay and its transition waited out, so the
    // fade-out reveals a settled view.
    if (UIManager* m = UIManager::Instance()) m->PushView(kHomeView, UILayer::FOREGROUND, nullptr);
    while (UIManager::Instance() && UIManager::Instance()->IsInTransition()) co_await engine::NextFrame{};
    if (UIManager* m = UIManager::Instance()) co_await m->FadeOutOverlay();
    state = State::IDLE;
}
