/*
 * Keeps a tree of nodes in which each parent owns its children, and passes activation, destruction
 * and pose down that tree. Ownership sits in children_, while childList_ mirrors it with raw
 * pointers, so both must change together and in the same order. Only local poses are stored; world
 * poses are worked out by walking up the parents on each call. Activation changes are reported to
 * the World node by node, and destruction first marks a subtree dead, leaving the memory to be
 * freed later.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Node::Node(World* world, Scene* scene, std::string name) : world_(world), scene_(scene), name_(std::move(name)) {}

Node::~Node() {
    // Children and components go first; nothing is called here (OnDestroy ran at the end of the frame).
    children_.clear();
    // Left to the compiler, members would go in reverse declaration order, components before
    // children.
    components_.clear();
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    activeSelf_ = active;
    // Under an inactive parent only the node's own flag changes and no hook runs; the flag takes
    // effect once the parent becomes active.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    UpdateActiveInHierarchy(parentActive);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // Descendants depend on this node only through this value, so if it is unchanged the whole
    // subtree can be skipped.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Enable hooks run parent first, disable hooks too (the engine's usual order).
    world_->OnNodeActivationChanged(this, now);
    // Indexing reads the size again on each pass, so children added by a hook do not invalidate
    // the loop.
    for (size_t i = 0; i < childList_.size(); ++i) childList_[i]->UpdateActiveInHierarchy(now);
}

int Node::SiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->childList_.begin(), parent_->childList_.end(), this);
        return int(it - parent_->childList_.begin());
    }
    // Roots have no parent list, so their place comes from the scene; 0 also stands for not found.
    if (!scene_) return 0;
    for (size_t i = 0; i < scene_->roots_.size(); ++i)
        if (scene_->roots_[i].get() == this) return int(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [this](auto& p) { return p.get() == this; });
    if (it == kids.end()) return;
    auto self = std::move(*it);
    kids.erase(it);
    // The index counts positions after removal: in A B C, moving A to 1 gives B A C, and 9 is
    // clamped to 2, the end.
    index = std::clamp(index, 0, int(kids.size()));
    kids.insert(kids.begin() + index, std::move(self));
    // Rebuilt from the owning list so that both orders match again.
    parent_->childList_.clear();
    for (auto& k : kids) parent_->childList_.push_back(k.get());
}

void Node::SetParent(Node* parent, bool keepWorldPose) {
    if (parent == parent_ || parent == this || destroyed_) return;
    for (Node* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before detaching, because both are computed through the old parent.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();

    // Detach, keeping ownership in hand.
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& kids = parent_->children_;
        auto it = std::find_if(kids.begin(), kids.end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        kids.erase(it);
        std::erase(parent_->childList_, this);
    } else if (scene_) {
        auto& roots = scene_->roots_;
        auto it = std::find_if(roots.begin(), roots.end(), [this](auto& p) { return p.get() == this; });
        if (it != roots.end()) {
            self = std::move(*it);
            roots.erase(it);
        }
    }
    // A parentless node that is not among its scene's roots stops here, with nothing changed yet.
    if (!self) return;

    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(self));
        parent->childList_.push_back(this);
        if (parent->scene_ != scene_) {
            // The whole subtree moves scene.
            std::vector<Node*> stack{this};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                n->scene_ = parent->scene_;
                for (Node* c : n->childList_) stack.push_back(c);
            }
        }
    } else if (scene_) {
        scene_->roots_.push_back(std::move(self));
    }
    // Local scale is left alone, so the node's world size can change under a scaled parent.
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    // Done last, so hooks set off by the new parent's state see the final parent, scene and pose.
    UpdateActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
}

Node* Node::FindChild(std::string_view name) const {
    for (Node* c : childList_)
        if (c->name_ == name && !c->destroyed_) return c;
    return nullptr;
}

Node* Node::FindDescendant(std::string_view name) {
    if (name_ == name && !destroyed_) return this;
    for (Node* c : childList_)
        if (Node* f = c->FindDescendant(name)) return f;
    return nullptr;
}

Vec3 Node::LocalEulerAngles() const {
    // Inverse of Quat::Euler (z, then x, then y).
    const Quat& q = localRotation_;
    float sinx = 2 * (q.w * q.x - q.y * q.z);
    // Rounding can push the value just past 1, where asin would return NaN.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float x = std::asin(sinx);
    float y, z;
    if (std::fabs(sinx) < 0.9999f) {
        y = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
        z = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {
        // Near 90 degrees of x, the y and z turns share one axis and cannot be told apart, so z
        // becomes 0 and y carries both.
        y = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        z = 0;
    }
    // Negative angles move up a full turn: -90 comes out as 270.
    auto wrap = [](float deg) { return deg < 0 ? deg + 360.0f : deg; };
    return {wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg)};
}

void Node::SetLocalEulerAngles(Vec3 d) { localRotation_ = Quat::Euler(d.x, d.y, d.z); }

Vec3 Node::Position() const {
    if (!parent_) return localPosition_;
    return parent_->LocalToWorld().TransformPoint(localPosition_);
}

Quat Node::Rotation() const {
    Quat q = localRotation_;
    // Ancestors multiply on the left, giving root * parent * local; scale plays no part.
    for (const Node* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

void Node::SetPosition(Vec3 p) {
    // Takes the world point back into the parent's space, the reverse of Position().
    localPosition_ = parent_ ? parent_->LocalToWorld().Inverse().TransformPoint(p) : p;
}

// Normalizing keeps rounding errors from building up over repeated calls.
void Node::SetRotation(Quat q) { localRotation_ = parent_ ? (parent_->Rotation().Inverse() * q).Normalized() : q; }

Mat4 Node::LocalToWorld() const {
    Mat4 m = Mat4::TRS(localPosition_, localRotation_, localScale_);
    // Recurses to the root on every call, so the cost grows with depth.
    return parent_ ? parent_->LocalToWorld() * m : m;
}

Component* Node::Attach(std::unique_ptr<Component> component, bool runHooks) {
    Component* c = component.get();
    // The back pointers are set before the World sees the component, so its hooks can already use
    // them.
    c->node_ = this;
    c->world_ = world_;
    components_.push_back(std::move(component));
    world_->Register(c);
    if (runHooks && activeInHierarchy_ && !destroyed_) world_->Activate(c);
    return c;
}

// Frees nothing: it flips the life tokens of the node, its components and all descendants, so
// every Ref to them reads as empty at once. A second call returns early.
void Node::MarkDestroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    MarkDead();
    for (auto& c : components_) {
        c->destroyed_ = true;
        c->MarkDead();
    }
    for (Node* child : childList_) child->MarkDestroyed();
}

}  // namespace engine
