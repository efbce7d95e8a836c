// Components: behaviour attached to a node, called by the frame loop at fixed hook times.
//
// Hook order (see World.h for the whole frame): Awake (creation) and OnEnable when the node first
// becomes active; Start once before the first Update; then every frame FixedUpdate (per physics step),
// Update, LateUpdate; OnDisable/OnEnable as the node is switched; OnDestroy at the end of the frame
// in which the node was destroyed. No hook runs before Awake or after Destroy.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Node;
class World;
class FieldVisitor;
struct Contact;

class Component : public Object {
public:
    ~Component() override;

    Node* GetNode() const;
    World& GetWorld() const { return *world_; }
    // The registered type name ("Game", "Rigidbody"); empty for unregistered types.
    const char* TypeName() const { return typeName_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Designer fields, listed once; templates and scenes set them through the visitor.
    virtual void Fields(FieldVisitor&) {}

    // Runs the routine at once up to its first wait; it then belongs to this component and stops
    // when the component is destroyed or its node is deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Physics contact, every step while touching (the physics corner delivers these).
    virtual void OnContact(const Contact&);
    virtual void OnTriggerContact(const Contact&);

    // Animation clips fire named events and drive named values on every component of their node.
    virtual void OnAnimationEvent(std::string_view /*event*/) {}
    virtual void OnAnimatedValue(std::string_view /*property*/, float /*value*/) {}

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions of these do nothing and, once called, tell the loop to stop calling them.
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}

private:
    friend class Node;
    friend class World;
    friend class ComponentRegistry;
    friend class PhysicsWorld;

    // Hooks that may do something: a base hook clears its bit the first time it runs, so the frame
    // loop and the physics skip hooks a component's type does not override.
    enum : uint8_t {
        kHookFixedUpdate = 1,
        kHookUpdate = 2,
        kHookLateUpdate = 4,
        kHookContact = 8,
        kHookTriggerContact = 16,
    };
    uint8_t hooks_ = 0xFF;
    void DropHook(uint8_t bit);

    Node* node_ = nullptr;
    World* world_ = nullptr;
    const char* typeName_ = "";
    bool enabled_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool destroyed_ = false;
    bool pendingStart_ = false;
    uint64_t order_ = 0;  // creation order: the dispatch order of every hook
};

}  // namespace engine
