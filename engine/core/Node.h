// Scene objects: a node has a name, an active flag, an engine layer, a pose, children and components.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Scene;
class World;

class Node final : public Object {
public:
    ~Node() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The node's own flag, and whether it and every ancestor are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs enable/disable hooks (and creation hooks of never-active components) across the subtree.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Node* Parent() const { return parent_; }
    const std::vector<Node*>& Children() const { return childList_; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Moves this node under `parent` (nullptr: a root of its scene). Keeps the world pose when asked.
    void SetParent(Node* parent, bool keepWorldPose = true);
    Node* FindChild(std::string_view name) const;  // direct children only
    Node* FindDescendant(std::string_view name);   // depth first, this node included
    Scene* GetScene() const { return scene_; }

    // Local pose, relative to the parent.
    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    // Euler angles in degrees (z, then x, then y).
    Vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vec3 degrees);

    // World pose.
    Vec3 Position() const;
    Quat Rotation() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Mat4 LocalToWorld() const;
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
        return nullptr;
    }
    // This node first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    // Depth first, this node first; inactive nodes are searched too when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Node* c : childList_)
            if (T* t = c->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
        for (Node* c : childList_) c->GetComponentsInChildren(out, includeInactive);
    }
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Takes a component made elsewhere (the type registry); runs its creation hooks when active.
    Component* Attach(std::unique_ptr<Component> component, bool runHooks = true);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Template fields may refer to nodes by this id; unique within one instantiation.
    const std::string& Id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }

private:
    friend class World;
    friend class Scene;
    friend class Component;
    Node(World* world, Scene* scene, std::string name);

    void UpdateActiveInHierarchy(bool parentActive);
    void MarkDestroyed();

    World* world_;
    Scene* scene_;
    std::string name_;
    std::string id_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    int layer_ = 0;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Node*> childList_;  // same order as children_, for cheap iteration by callers
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

template <class C>
    requires(std::is_base_of_v<Component, C>)
void FieldVisitor::Field(const char* name, Ref<C>& v) {
    Node* n = nullptr;
    if (!NodeRef(name, n)) return;
    v = n ? n->GetComponent<C>() : nullptr;
}

inline Node* Component::GetNode() const { return node_; }

template <class T>
T* Component::GetComponent() const {
    return node_->GetComponent<T>();
}

}  // namespace engine
