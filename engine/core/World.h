// The world: every scene, node and component, the frame loop and the routine scheduler.
//
// One frame (RunFrame), in order:
//   0. scene loads and unloads that are due make progress
//   1. Start for components that have not had it
//   2. physics steps owed by the scaled clock (0.02 s each, at most kMaxStepsPerFrame):
//        every FixedUpdate -> each system's FixedStep (simulation, then contacts)
//   3. input events of the frame go to the input handlers (UI first, then the play area)
//   4. every Update
//   5. routines waiting for the next frame, for time, a condition, an operation or a routine
//   6. every LateUpdate
//   7. nodes and components destroyed during the frame get OnDestroy (children first) and are freed
//   8. each system's Render
//   9. routines waiting for the end of the frame
// Hooks run in creation order of the components; a component added during a pass waits for the next.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace engine {

// A part of the engine that takes part in the frame (physics, renderer, audio).
class System {
public:
    virtual ~System() = default;
    virtual void FixedStep(float /*dt*/) {}  // after the FixedUpdate hooks of a step
    virtual void Render() {}
    virtual void EndFrame() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of this process (the one most recently made).
    static World* Current();

    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    Input& GetInput() { return input_; }

    // ---- objects
    // A new empty node, in the active scene unless a parent is given.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Instantiates a template under `parent` (or as a root of the active scene). Nothing for an empty
    // template. Creation hooks run before this returns when the new node is active.
    Node* Instantiate(const Template* tmpl, Node* parent = nullptr);
    Node* Instantiate(const Template* tmpl, Vec3 position, Quat rotation, Node* parent = nullptr);
    // Marks at once (references read as empty); freed at the end of the frame.
    void Destroy(Node* node);
    void Destroy(Component* component);
    // Moves a root node out of every scene so it survives unloads.
    void DontDestroyOnLoad(Node* node);

    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (Component* c : components_)
            if (!c->destroyed_ && (includeInactive || c->IsActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : components_)
            if (!c->destroyed_ && (includeInactive || c->IsActiveAndEnabled()))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }

    // ---- templates (cached by path, a missing path cached as missing)
    std::shared_ptr<const Template> LoadTemplate(const std::string& path);
    // Drops cached templates that nothing else holds, and asks every listener to free what it no
    // longer uses (a language's fonts, ...); completes next frame.
    AsyncOperationPtr UnloadUnusedAssets();
    void AddUnusedAssetsListener(const void* owner, std::function<void()> release);
    void RemoveUnusedAssetsListener(const void* owner);

    // ---- scenes
    // Scene resource paths by build index ("Scenes/Boot", "Scenes/Game", ...); names are the file names.
    void SetBuildList(std::vector<std::string> scenePaths);
    const std::vector<std::string>& BuildList() const { return buildList_; }
    int SceneCountInBuild() const { return int(buildList_.size()); }
    // Loads additively over the coming frames. Nothing when the scene is not in the build list.
    std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view nameOrPath);
    // Destroys the scene's objects over the coming frames. Nothing when the scene is not loaded.
    std::shared_ptr<SceneOperation> UnloadSceneAsync(Scene* scene);
    Scene* ActiveScene() const { return activeScene_; }
    bool SetActiveScene(Scene* scene);
    Scene* SceneByName(std::string_view name) const;
    std::vector<Scene*> LoadedScenes() const;
    // A scene made in code (tests, tools); it becomes active when none is.
    Scene* CreateScene(std::string name);

    // ---- engine layers by name
    void SetLayerName(int layer, std::string name);
    int NameToLayer(std::string_view name) const;  // -1 when unknown
    const std::string& LayerToName(int layer) const;

    // ---- frame loop
    void AddSystem(System* system);
    void RemoveSystem(System* system);
    // One whole frame with this much real time passed.
    void RunFrame(float realDelta);
    // Application focus lost or regained (the desktop's nearest thing to a phone's background).
    void SendApplicationPause(bool paused);
    // The application goes to the background or comes back: components hear OnApplicationPause and,
    // while paused, frames pass no time at all (scaled or real), so no physics step or timer runs.
    // Nothing happens when the state does not change.
    void SetApplicationPaused(bool paused);
    bool IsApplicationPaused() const { return applicationPaused_; }

    // ---- routines (used by Component)
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const { return routines_.size(); }

    // Live components in dispatch order (for systems that need to walk them).
    const std::vector<Component*>& AllComponents() const { return components_; }

private:
    friend class Node;
    friend class Component;

    struct RoutineEntry {
        Routine routine;
        Component* owner;
        RoutineHandle state;
        bool stopped = false;
    };

    void Register(Component* c);
    void Activate(Component* c);    // Awake (once) and OnEnable
    void Deactivate(Component* c);  // OnDisable, routines stopped
    void OnNodeActivationChanged(Node* node, bool active);
    void ProcessSceneOperations();
    void RunStarts();
    void RunFixedSteps();
    void ResumeRoutines(bool endOfFrame);
    bool WaitSatisfied(Wait& w, bool endOfFrame) const;
    void FlushDestroyed();
    void DestroyNodeNow(Node* node);
    void CompactComponents();
    using FieldList = std::vector<std::pair<Component*, const nlohmann::json*>>;
    using IdMap = std::unordered_map<std::string, Node*>;
    struct Pose {
        Vec3 position;
        Quat rotation;
    };
    Scene* SceneFor(Node* parent);
    Node* Build(const nlohmann::json& def, const std::string& path, Scene* scene, Node* parent, FieldList& fieldsToApply,
                IdMap& ids, int depth);
    Node* InstantiateJson(const nlohmann::json& def, const std::string& path, Scene* scene, Node* parent,
                          const Pose* pose);
    void ApplyFields(const FieldList& fields, const IdMap& ids, const std::string& path);
    void ActivateTree(Node* root);
    void LoadSceneContents(Scene* scene);
    template <class F>
    void ForEachLive(const std::vector<Component*>& list, F&& hook);
    void Unlist(Component* c);

    Time time_;
    Input input_;
    double fixedAccumulator_ = 0;
    bool applicationPaused_ = false;
    uint64_t nextOrder_ = 1;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* persistentScene_ = nullptr;
    std::vector<std::string> buildList_;
    std::vector<std::shared_ptr<SceneOperation>> sceneOps_;

    std::vector<Component*> components_;  // dispatch order
    // The same order, only those whose type overrides the hook: the others need not be visited.
    std::vector<Component*> fixedUpdaters_, updaters_, lateUpdaters_;
    std::vector<Component*> pendingStart_;
    std::vector<Node*> destroyedNodes_;
    std::vector<Component*> destroyedComponents_;
    bool componentsDirty_ = false;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<System*> systems_;
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
    std::vector<std::pair<const void*, std::function<void()>>> unusedAssetsListeners_;
    std::vector<std::string> layerNames_;
};

}  // namespace engine
