/*
 * Runs a world of nodes and components frame by frame, from JSON data to hooks, physics steps,
 * routines and scene changes. A tree is built and its fields are set before it is activated, so
 * hooks see finished data. Destroy marks and queues; FlushDestroyed later calls OnDestroy and
 * frees, which keeps pointers usable while lists are walked. Scene requests wait in sceneOps_ in
 * the same way until a frame begins. Hooks may add components and routines in the middle of a
 * walk, so the per-frame loops go by index over a count fixed beforehand.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Registry.h"

namespace engine {

using nlohmann::json;

namespace {
// The world constructed last. The destructor clears it only when it still points to the world
// being destroyed, so an older world can go without unsetting a newer one.
World* gCurrent = nullptr;
constexpr int kMaxTemplateDepth = 16;  // nested templates deeper than this are a loop

// Drops the folders and the last extension, so "scenes/Main" gives "Main". LoadSceneAsync both
// matches and names scenes by this.
std::string FileStem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

World::World() {
    gCurrent = this;
    // The position in the list is the layer number, so "Water" is 4 and "UI" is 5. The resize
    // fills the rest, up to 31, with empty names, which NameToLayer refuses to match.
    layerNames_ = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    layerNames_.resize(32);
    // Scenes are held by pointer, so persistentScene_ stays valid when scenes_ grows. The
    // persistent flag keeps this scene out of lookups by name, out of the active role and out of
    // unloading.
    scenes_.push_back(std::unique_ptr<Scene>(new Scene("DontDestroyOnLoad", "", -1)));
    persistentScene_ = scenes_.back().get();
    persistentScene_->persistent_ = true;
    persistentScene_->loaded_ = true;
}

World::~World() {
    // Routines first: their frames may hold references into the objects.
    routines_.clear();
    for (auto& s : scenes_)
        for (auto& root : s->roots_) Destroy(root.get());
    systems_.clear();
    FlushDestroyed();
    // OnDestroy hooks run by the flush can start routines, so the list is cleared again before the
    // scenes and their remaining nodes go.
    routines_.clear();
    scenes_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

World* World::Current() { return gCurrent; }

// ---------------------------------------------------------------- objects

Node* World::CreateNode(std::string name, Node* parent) {
    // A node without a parent goes to the active scene. If there is none, CreateScene makes one
    // and also makes it active, so the next such node joins the same scene.
    Scene* scene = parent ? parent->scene_ : activeScene_;
    if (!scene) scene = CreateScene("Untitled");
    auto node = std::unique_ptr<Node>(new Node(this, scene, std::move(name)));
    Node* raw = node.get();
    if (parent) {
        raw->parent_ = parent;
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
        // children_ owns the child and childList_ mirrors it with plain pointers for walking. Code
        // that attaches or detaches a node must change both.
        parent->children_.push_back(std::move(node));
        parent->childList_.push_back(raw);
    } else {
        scene->roots_.push_back(std::move(node));
    }
    return raw;
}

Node* World::Instantiate(const Template* tmpl, Node* parent) {
    if (!tmpl) return nullptr;
    return InstantiateJson(tmpl->Root(), tmpl->Path(), SceneFor(parent), parent, nullptr);
}

Node* World::Instantiate(const Template* tmpl, Vec3 position, Quat rotation, Node* parent) {
    if (!tmpl) return nullptr;
    Pose pose{position, rotation};
    return InstantiateJson(tmpl->Root(), tmpl->Path(), SceneFor(parent), parent, &pose);
}

Scene* World::SceneFor(Node* parent) {
    Scene* scene = parent ? parent->scene_ : activeScene_;
    return scene ? scene : CreateScene("Untitled");
}

// Gives each component a reader over its own JSON entry. A node reference is looked up in ids and
// is null when the id is unknown; a template reference goes through LoadTemplate. The list holds
// pointers into the JSON, so that document must stay alive until this returns.
void World::ApplyFields(const FieldList& fields, const IdMap& ids, const std::string& path) {
    for (auto& [c, j] : fields) {
        JsonFieldReader reader(
            *j, path + " " + c->TypeName(),
            [&ids](const std::string& id) -> Node* {
                auto it = ids.find(id);
                return it == ids.end() ? nullptr : it->second;
            },
            [this](const std::string& p) { return LoadTemplate(p); });
        c->Fields(reader);
    }
}

void World::ActivateTree(Node* root) {
    // Creation hooks in tree order, parents first.
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Checked when the node is popped, not when it is pushed, because a hook run in between
        // may have destroyed it or switched it off. Skipping it skips its subtree too.
        if (n->destroyed_ || !n->activeInHierarchy_) continue;
        // The size is read again on each turn, since Awake or OnEnable may add components to this
        // node.
        for (size_t i = 0; i < n->components_.size(); ++i) Activate(n->components_[i].get());
        // Pushed in reverse so that children A, B, C are popped as A, B, C, with the whole subtree
        // of A done before B.
        for (size_t i = n->childList_.size(); i-- > 0;) stack.push_back(n->childList_[i]);
    }
}

Node* World::InstantiateJson(const json& def, const std::string& path, Scene* scene, Node* parent, const Pose* pose) {
    FieldList fields;
    IdMap ids;
    // Fields and ids are gathered over the whole tree before either is used, so a component can
    // refer to a node that comes later in the data.
    Node* root = Build(def, path, scene, parent, fields, ids, 0);
    if (!root) return nullptr;
    // Applied once the root has its parent, over the position and rotation from the data, and
    // before activation, so Awake already sees the requested pose.
    if (pose) {
        root->SetPosition(pose->position);
        root->SetRotation(pose->rotation);
    }
    // Fields are set before any creation hook, so hooks see the designer values and references.
    ApplyFields(fields, ids, path);
    ActivateTree(root);
    return root;
}

// Turns one JSON entry into a node, hangs it under its parent or the scene's roots, and recurses
// into its children. Component fields are queued in fieldsToApply for the caller, because the ids
// they refer to may not exist yet. A skipped entry returns null, and its siblings are still built.
Node* World::Build(const json& def, const std::string& path, Scene* scene, Node* parent, FieldList& fieldsToApply,
                   IdMap& ids, int depth) {
    if (!def.is_object()) {
        log::Error("[Template]", path + ": an object entry is not a JSON object; skipped");
        return nullptr;
    }
    // The depth grows by one for each nested template and for each level of children, so both
    // count towards the limit: 16 still passes and 17 is refused. Without this, a template that
    // contains itself would recurse until the stack ran out.
    if (depth > kMaxTemplateDepth) {
        log::Error("[Template]", path + ": templates nest too deep (a loop?); skipped");
        return nullptr;
    }
    // An instance of another template: build that, then apply this entry's own keys over it.
    const json* base = nullptr;
    std::string basePath = path;
    if (auto it = def.find("template"); it != def.end() && it->is_string()) {
        auto t = LoadTemplate(it->get<std::string>());
        if (!t) {
            log::Error("[Template]", path + ": nested template " + it->get<std::string>() + " is missing; skipped");
            return nullptr;
        }
        base = &t->Root();
        basePath = t->Path();
        // Ids inside the nested template are its own.
        IdMap innerIds;
        // With separate lists, two instances of a template that uses the id "door" each resolve it
        // to their own node. Outer entries cannot refer to that inner id.
        FieldList innerFields;
        Node* n = Build(*base, basePath, scene, parent, innerFields, innerIds, depth + 1);
        if (!n) return nullptr;
        // Inner fields resolve against the inner ids (the cache keeps the template's data alive).
        ApplyFields(innerFields, innerIds, basePath);
        if (auto f = def.find("name"); f != def.end() && f->is_string()) n->name_ = f->get<std::string>();
        if (auto f = def.find("id"); f != def.end() && f->is_string()) {
            n->id_ = f->get<std::string>();
            // Only the root of the instance enters the outer map, under the id this entry gives
            // it, and fields of the outer data reach it that way.
            ids[n->id_] = n;
        }
        JsonFieldReader pose(def, path);
        pose.Field("position", n->localPosition_);
        pose.Field("rotation", n->localRotation_);
        pose.Field("scale", n->localScale_);
        if (auto f = def.find("active"); f != def.end() && f->is_boolean()) {
            n->activeSelf_ = f->get<bool>();
            n->activeInHierarchy_ = n->activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
            // Propagate the flag into the already-built subtree without hooks.
            std::vector<Node*> st(n->childList_.begin(), n->childList_.end());
            while (!st.empty()) {
                Node* c = st.back();
                st.pop_back();
                // A parent is handled before its children are pushed, so its flag is already final
                // here. Switching the root off makes an active child inactive in the hierarchy,
                // while the child's own activeSelf_ stays true.
                c->activeInHierarchy_ = c->activeSelf_ && c->parent_->activeInHierarchy_;
                for (Node* cc : c->childList_) st.push_back(cc);
            }
        }
        // Overrides of component fields: "components" entries whose type matches one on the root.
        if (auto f = def.find("components"); f != def.end() && f->is_array())
            for (const auto& cj : *f) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) continue;
                std::string type = cj["type"].get<std::string>();
                // The search runs to the end, so among several components of the same type the
                // last one takes the override. A type the root does not have is created and added
                // to it.
                Component* target = nullptr;
                for (auto& c : n->components_)
                    if (type == c->TypeName()) target = c.get();
                if (target) {
                    // The address points into def, so the caller must keep that JSON alive until
                    // it has called ApplyFields.
                    fieldsToApply.push_back({target, &cj});
                } else if (auto c = ComponentRegistry::Instance().Create(type)) {
                    fieldsToApply.push_back({n->Attach(std::move(c), false), &cj});
                } else {
                    log::Error("[Template]", path + ": unknown component type '" + type + "'; skipped");
                }
            }
        // These children come after the ones from the template. They use the outer ids and field
        // list, because they are written in the outer data and may refer to its nodes.
        if (auto f = def.find("children"); f != def.end() && f->is_array())
            for (const auto& child : *f) Build(child, path, scene, n, fieldsToApply, ids, depth + 1);
        return n;
    }

    std::string name = "Node";
    if (auto f = def.find("name"); f != def.end()) {
        if (f->is_string())
            name = f->get<std::string>();
        else
            log::Warning("[Template]", path + ": a 'name' that is not text; \"Node\" used");
    }
    auto owned = std::unique_ptr<Node>(new Node(this, scene, name));
    // The plain pointer stays good after ownership moves to the parent or scene below, since the
    // node itself does not move.
    Node* n = owned.get();
    if (auto f = def.find("id"); f != def.end() && f->is_string()) {
        n->id_ = f->get<std::string>();
        ids[n->id_] = n;
    }
    if (auto f = def.find("active"); f != def.end()) {
        if (f->is_boolean())
            n->activeSelf_ = f->get<bool>();
        else
            log::Warning("[Template]", path + ": 'active' of " + name + " expects true or false");
    }
    // Accepts a number from 0 to 31 or a layer name, so 5 and "UI" mean the same under the names
    // set in the constructor. An empty or unknown name gives -1 and ends in the warning.
    if (auto f = def.find("layer"); f != def.end()) {
        if (f->is_number_integer() && f->get<int>() >= 0 && f->get<int>() < 32) {
            n->layer_ = f->get<int>();
        } else if (f->is_string() && NameToLayer(f->get<std::string>()) >= 0) {
            n->layer_ = NameToLayer(f->get<std::string>());
        } else {
            log::Warning("[Template]", path + ": unknown layer for " + name + "; Default used");
        }
    }
    JsonFieldReader pose(def, path + " " + name);
    pose.Field("position", n->localPosition_);
    pose.Field("rotation", n->localRotation_);
    pose.Field("scale", n->localScale_);

    n->parent_ = parent;
    // A node counts as active only if it and its parent do. Building goes from the top down, so
    // the parent's flag is already set when it is read here.
    n->activeInHierarchy_ = n->activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
    if (parent) {
        parent->children_.push_back(std::move(owned));
        parent->childList_.push_back(n);
    } else {
        scene->roots_.push_back(std::move(owned));
    }

    if (auto f = def.find("components"); f != def.end()) {
        if (!f->is_array()) {
            log::Error("[Template]", path + ": 'components' of " + name + " must be a list");
        } else {
            for (const auto& cj : *f) {
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    log::Error("[Template]", path + ": a component of " + name + " has no type; skipped");
                    continue;
                }
                std::string type = cj["type"].get<std::string>();
                auto c = ComponentRegistry::Instance().Create(type);
                if (!c) {
                    log::Error("[Template]", path + ": unknown component type '" + type + "' on " + name + "; skipped");
                    continue;
                }
                // Set before the tree is activated. A component disabled in the data still gets
                // Awake when its node is active, but gets OnEnable and Start only after something
                // enables it.
                if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean()) c->enabled_ = e->get<bool>();
                Component* raw = n->Attach(std::move(c), false);
                fieldsToApply.push_back({raw, &cj});
            }
        }
    }
    if (auto f = def.find("children"); f != def.end()) {
        if (f->is_array())
            for (const auto& child : *f) Build(child, path, scene, n, fieldsToApply, ids, depth + 1);
        else
            log::Error("[Template]", path + ": 'children' of " + name + " must be a list");
    }
    return n;
}

// Routines of the whole subtree stop at once, but only the top node is queued, as its descendants
// are freed with it. A node already marked is ignored, so it cannot be queued twice.
void World::Destroy(Node* node) {
    if (!node || node->destroyed_) return;
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (auto& c : n->components_) StopRoutines(c.get());
        for (Node* c : n->childList_) stack.push_back(c);
    }
    node->MarkDestroyed();
    destroyedNodes_.push_back(node);
    componentsDirty_ = true;
}

void World::Destroy(Component* component) {
    if (!component || component->destroyed_) return;
    StopRoutines(component);
    component->destroyed_ = true;
    component->MarkDead();
    destroyedComponents_.push_back(component);
    // Asks the next flush to compact the lists. Until then the component stays in them, and the
    // loops pass over it because of its destroyed_ flag.
    componentsDirty_ = true;
}

void World::DontDestroyOnLoad(Node* node) {
    if (!node || node->destroyed_) return;
    while (node->parent_) node = node->parent_;  // only whole trees move
    if (node->scene_ == persistentScene_) return;
    Scene* from = node->scene_;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [node](auto& p) { return p.get() == node; });
    if (it == from->roots_.end()) return;
    // Ownership is taken out of the slot before the slot is erased; erasing it first would delete
    // the node.
    auto owned = std::move(*it);
    from->roots_.erase(it);
    persistentScene_->roots_.push_back(std::move(owned));
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // Each node stores its scene, and new children take theirs from the parent, so the whole
        // subtree has to be updated and not just the root.
        n->scene_ = persistentScene_;
        for (Node* c : n->childList_) stack.push_back(c);
    }
}

void World::Register(Component* c) {
    // Appending keeps the lists in the order of registration, and the hooks run in that order.
    c->order_ = nextOrder_++;
    components_.push_back(c);
    // Every hook list at first; a hook found to be the empty base one leaves its list at compaction.
    fixedUpdaters_.push_back(c);
    updaters_.push_back(c);
    lateUpdaters_.push_back(c);
}

void World::Unlist(Component* c) {
    std::erase(components_, c);
    std::erase(fixedUpdaters_, c);
    std::erase(updaters_, c);
    std::erase(lateUpdaters_, c);
}

// Brings a component as far up as its state allows, and may be called again: Awake runs once,
// OnEnable once for each time it is enabled, and Start is queued once.
void World::Activate(Component* c) {
    if (c->destroyed_ || !c->node_->activeInHierarchy_) return;
    if (!c->awake_) {
        c->awake_ = true;
        c->Awake();
        // Awake may have destroyed the component or switched its node off, and then OnEnable must
        // not follow.
        if (c->destroyed_ || !c->node_->activeInHierarchy_) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        // The flag is set before the call, so a hook that leads back into Activate does not run
        // OnEnable a second time.
        c->enabledCalled_ = true;
        c->OnEnable();
        // The pendingStart_ flag prevents a second queue entry when a component is disabled and
        // enabled again before its Start has run.
        if (!c->started_ && !c->pendingStart_) {
            c->pendingStart_ = true;
            pendingStart_.push_back(c);
        }
    }
}

// OnDisable is paired with OnEnable through enabledCalled_, so a component that was not enabled
// gets no OnDisable, and two calls in a row run it once.
void World::Deactivate(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        if (!c->destroyed_) c->OnDisable();
    }
}

void World::OnNodeActivationChanged(Node* node, bool active) {
    for (size_t i = 0; i < node->components_.size(); ++i) {
        Component* c = node->components_[i].get();
        if (active) {
            Activate(c);
        } else {
            Deactivate(c);
            // Switching a node off ends its routines for good; Activate does not bring them back.
            StopRoutines(c);
        }
    }
}

// ---------------------------------------------------------------- templates

std::shared_ptr<const Template> World::LoadTemplate(const std::string& path) {
    // A failed load is cached as null too, so a missing path is read and warned about once, and
    // later calls return null at once.
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    std::shared_ptr<const Template> t;
    if (auto text = paths::ReadAssetText(path + ".json"))
        t = Template::Parse(path, *text);
    else
        log::Warning("[Template]", "no template at " + path);
    templates_[path] = t;
    return t;
}

AsyncOperationPtr World::UnloadUnusedAssets() {
    for (auto it = templates_.begin(); it != templates_.end();) {
        // A count of 1 means that only the cache holds the template. One that a component also
        // holds counts at least 2 and stays, as do the null entries of failed loads.
        if (it->second && it->second.use_count() == 1)
            it = templates_.erase(it);
        else
            ++it;
    }
    // A listener may remove itself while called: walk a copy.
    const auto listeners = unusedAssetsListeners_;
    for (const auto& [owner, release] : listeners) release();
    // The release is done at once; like every asset operation it reports done on the next frame.
    auto op = std::make_shared<SceneOperation>();
    op->kind_ = SceneOperation::Kind::NextFrame;
    sceneOps_.push_back(op);
    return op;
}

void World::AddUnusedAssetsListener(const void* owner, std::function<void()> release) {
    unusedAssetsListeners_.emplace_back(owner, std::move(release));
}

void World::RemoveUnusedAssetsListener(const void* owner) {
    std::erase_if(unusedAssetsListeners_, [owner](const auto& l) { return l.first == owner; });
}

// ---------------------------------------------------------------- scenes

void World::SetBuildList(std::vector<std::string> scenePaths) { buildList_ = std::move(scenePaths); }

// A scene made in code has no file, so its path is empty, its index is -1 and it counts as loaded
// at once. It becomes active only when no scene is.
Scene* World::CreateScene(std::string name) {
    scenes_.push_back(std::unique_ptr<Scene>(new Scene(name, "", -1)));
    Scene* s = scenes_.back().get();
    s->loaded_ = true;
    if (!activeScene_) activeScene_ = s;
    return s;
}

std::shared_ptr<SceneOperation> World::LoadSceneAsync(std::string_view nameOrPath) {
    int index = -1;
    // The loop does not stop at a match, so with "a/Main" and "b/Main" in the list, "Main" picks
    // the later one. The full path tells them apart.
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == nameOrPath || FileStem(buildList_[i]) == nameOrPath) index = int(i);
    if (index < 0) {
        log::Error("[Scene]", "scene '" + std::string(nameOrPath) + "' is not in the build list");
        return nullptr;
    }
    const std::string& path = buildList_[size_t(index)];
    scenes_.push_back(std::unique_ptr<Scene>(new Scene(FileStem(path), path, index)));
    auto op = std::make_shared<SceneOperation>();
    op->kind_ = SceneOperation::Kind::Load;
    // The scene object exists from now on, but its contents are built by ProcessSceneOperations,
    // which then sets loaded_. SetActiveScene refuses the scene until that flag is set.
    op->scene_ = scenes_.back().get();
    sceneOps_.push_back(op);
    return op;
}

std::shared_ptr<SceneOperation> World::UnloadSceneAsync(Scene* scene) {
    if (!scene || scene->persistent_ || !scene->loaded_ || !scene->IsAlive()) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    op->kind_ = SceneOperation::Kind::Unload;
    op->scene_ = scene;
    // Cleared at the request, so a second unload returns null and lookups by name no longer find
    // the scene, although its objects stay until ProcessSceneOperations destroys them.
    scene->loaded_ = false;
    sceneOps_.push_back(op);
    return op;
}

bool World::SetActiveScene(Scene* scene) {
    if (!scene || !scene->loaded_ || scene->persistent_) return false;
    activeScene_ = scene;
    return true;
}

Scene* World::SceneByName(std::string_view name) const {
    for (auto& s : scenes_)
        if (!s->persistent_ && s->loaded_ && s->name_ == name) return s.get();
    return nullptr;
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        if (!s->persistent_ && s->loaded_) out.push_back(s.get());
    return out;
}

std::vector<Node*> Scene::RootObjects() const {
    std::vector<Node*> out;
    // A destroyed root remains in roots_ until the flush, so it has to be filtered out here.
    for (auto& r : roots_)
        if (r->IsAlive()) out.push_back(r.get());
    return out;
}

void World::LoadSceneContents(Scene* scene) {
    auto text = paths::ReadAssetText(scene->path_ + ".json");
    if (!text) {
        log::Error("[Scene]", "scene file " + scene->path_ + ".json is missing; the scene is empty");
        return;
    }
    // The last argument turns parse exceptions off, and broken JSON then comes back as a discarded
    // value, tested on the next line.
    json root = json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        log::Error("[Scene]", scene->path_ + ".json does not parse as a scene ({\"objects\": [...]}); the scene is empty");
        return;
    }
    // Each entry is instantiated on its own, so ids resolve within one object tree, and the hooks
    // of one object run before the next object exists.
    for (const auto& def : root["objects"]) InstantiateJson(def, scene->path_, scene, nullptr, nullptr);
}

void World::ProcessSceneOperations() {
    if (sceneOps_.empty()) return;
    // Hooks run below may request more operations. Those collect in the emptied sceneOps_ and wait
    // for the next frame instead of growing the list being walked.
    auto ops = std::move(sceneOps_);
    sceneOps_.clear();
    for (auto& op : ops) {
        if (op->kind_ == SceneOperation::Kind::Load) {
            // Built in one go, a frame after the request; the objects' hooks run as they appear.
            Scene* s = op->scene_;
            LoadSceneContents(s);
            s->loaded_ = true;
            op->SetProgress(1);
            op->Complete();
        } else if (op->kind_ == SceneOperation::Kind::NextFrame || !op->scene_) {
            op->Complete();
        } else if (!op->started_) {
            // An unload takes at least two frames. This pass destroys the roots, FlushDestroyed
            // frees them later in the same frame, and the next pass removes the scene and
            // completes the operation.
            op->started_ = true;
            for (auto& r : op->scene_->roots_) Destroy(r.get());
            if (activeScene_ == op->scene_) {
                // The first loaded scene takes over as the active one. If none is left the pointer
                // stays null, and CreateNode makes a new scene when it needs one.
                activeScene_ = nullptr;
                for (auto& s : scenes_)
                    if (!s->persistent_ && s->loaded_) {
                        activeScene_ = s.get();
                        break;
                    }
            }
            sceneOps_.push_back(op);  // completes once its objects are freed
        } else {
            Scene* s = op->scene_;
            auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
            if (it != scenes_.end()) {
                // Erasing a scene that still owns roots would delete them without OnDestroy, so
                // the operation is put back and tried again next frame.
                if ((*it)->roots_.empty()) {
                    scenes_.erase(it);
                } else {
                    sceneOps_.push_back(op);
                    continue;
                }
            }
            op->Complete();
        }
    }
}

// ---------------------------------------------------------------- layers

void World::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= 32) return;
    layerNames_[size_t(layer)] = std::move(name);
}

int World::NameToLayer(std::string_view name) const {
    // Unnamed layers hold empty strings, so without this test an empty name would match layer 3.
    if (name.empty()) return -1;
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (layerNames_[i] == name) return int(i);
    return -1;
}

const std::string& World::LayerToName(int layer) const {
    // The function returns a reference, so the answer for a number out of range needs a string
    // that outlives the call.
    static const std::string none;
    return (layer >= 0 && layer < 32) ? layerNames_[size_t(layer)] : none;
}

// ---------------------------------------------------------------- frame loop

void World::AddSystem(System* system) {
    // Adding a system twice has no effect, so it is not stepped or rendered twice in a frame.
    // Systems run in the order they were added.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void World::RemoveSystem(System* system) { std::erase(systems_, system); }

template <class F>
void World::ForEachLive(const std::vector<Component*>& list, F&& hook) {
    // Components added by a hook wait for the next pass. Reading by index matters because adding
    // one may move the vector's storage; nothing leaves the list meanwhile, since removal waits
    // for the flush.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->destroyed_ || !c->started_ || !c->enabled_ || !c->node_->activeInHierarchy_) continue;
        hook(c);
    }
}

void World::RunStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Component*> due;
    // Swapped out so that components created by a Start go into a fresh list and get their own
    // Start on the next frame.
    due.swap(pendingStart_);
    for (Component* c : due) {
        if (c->destroyed_) continue;
        if (c->IsActiveAndEnabled() && !c->started_) {
            c->started_ = true;
            c->pendingStart_ = false;
            c->Start();
        } else if (!c->started_) {
            // Not active at the moment, so it goes back into the queue and is tried each frame
            // until it is active or destroyed.
            pendingStart_.push_back(c);
        }
    }
}

void World::RunFixedSteps() {
    constexpr float step = Time::kFixedDelta;
    // Unused time carries over to later frames. Six frames of 1/60 s add up to 0.1 s and run 0, 1,
    // 1, 1, 1 and 1 steps of 0.02 s.
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // A hair of tolerance so a frame time of exactly 0.02 gives exactly one step.
    while (fixedAccumulator_ >= step - 1e-6 && steps < Time::kMaxStepsPerFrame) {
        time_.inFixedStep = true;
        time_.fixedTime += step;
        ForEachLive(fixedUpdaters_, [](Component* c) { c->FixedUpdate(); });
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(step);
        time_.inFixedStep = false;
        fixedAccumulator_ -= step;
        ++steps;
    }
    // A scaled frame of 0.25 s runs 8 steps, which use 0.16 s and leave 0.09 s. Cutting that to
    // 0.02 s drops the rest, so a slow frame does not burden the following ones.
    if (steps == Time::kMaxStepsPerFrame && fixedAccumulator_ > step) fixedAccumulator_ = step;
    // The tolerance in the loop can take slightly more time than was there; the tiny negative rest
    // is cleared.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void World::RunFrame(float realDelta) {
    // While the application is paused the frame still runs, but with zero time: both clocks stand
    // still, while scene operations, hooks and rendering go on.
    if (realDelta < 0 || applicationPaused_) realDelta = 0;
    if (realDelta > 0.25f) realDelta = 0.25f;  // a stall must not turn into a burst of steps
    time_.unscaledDeltaTime = realDelta;
    time_.deltaTime = realDelta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDelta;
    time_.frameCount++;

    // The order matters. Starts come before the first Update, LateUpdate sees what updates and
    // routines did, destroyed objects are freed before Render, and routines waiting for the end of
    // the frame resume after it.
    ProcessSceneOperations();                                   // 0
    RunStarts();                                                // 1
    RunFixedSteps();                                            // 2
    input_.Dispatch();                                          // 3
    ForEachLive(updaters_, [](Component* c) { c->Update(); });                      // 4
    ResumeRoutines(false);                                      // 5
    ForEachLive(lateUpdaters_, [](Component* c) { c->LateUpdate(); });              // 6
    FlushDestroyed();                                           // 7
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();  // 8
    ResumeRoutines(true);                                       // 9
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame();
}

void World::SendApplicationPause(bool paused) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->destroyed_ || !c->awake_ || !c->IsActiveAndEnabled()) continue;
        c->OnApplicationPause(paused);
    }
}

void World::SetApplicationPaused(bool paused) {
    // Components hear only of real changes, so setting the same state again calls no hook.
    if (applicationPaused_ == paused) return;
    applicationPaused_ = paused;
    SendApplicationPause(paused);
}

void World::FlushDestroyed() {
    // OnDestroy may destroy more; keep going until nothing is left.
    for (int guard = 0; guard < 64 && (!destroyedNodes_.empty() || !destroyedComponents_.empty()); ++guard) {
        // Both queues are emptied before any hook runs, so what OnDestroy destroys lands in new
        // queues for the next pass. The limit of 64 passes ends the loop even if hooks keep
        // creating and destroying objects.
        auto nodes = std::move(destroyedNodes_);
        destroyedNodes_.clear();
        auto comps = std::move(destroyedComponents_);
        destroyedComponents_.clear();

        for (Component* c : comps) {
            Node* n = c->node_;
            if (n->destroyed_) continue;  // goes with its node
            // A component that has not had Awake gets no OnDestroy either.
            if (c->awake_) c->OnDestroy();
            // The start queue and hook lists hold plain pointers, so they must let go of the
            // component before the erase below frees it.
            std::erase(pendingStart_, c);
            Unlist(c);
            auto& list = n->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
        }
        // When a child is destroyed and then its parent in the same frame, both are queued. The
        // child is left to the parent's turn, which frees the whole tree.
        for (Node* n : nodes)
            if (!(n->parent_ && n->parent_->destroyed_)) DestroyNodeNow(n);
    }
    if (componentsDirty_) {
        CompactComponents();
        componentsDirty_ = false;
    }
    // Routines of destroyed owners were stopped; free their frames now that nothing runs them.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped; });
}

void World::DestroyNodeNow(Node* node) {
    // Children first, as the engine promises.
    std::vector<Node*> order;
    // The flag tells whether a node's children have been pushed. A node goes back with true
    // underneath its children and so comes out after them: root R with children A and B gives A,
    // B, R.
    std::vector<std::pair<Node*, bool>> stack{{node, false}};
    while (!stack.empty()) {
        auto [n, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            order.push_back(n);
            continue;
        }
        stack.push_back({n, true});
        for (size_t i = n->childList_.size(); i-- > 0;) stack.push_back({n->childList_[i], false});
    }
    // OnDestroy runs for the whole tree before anything is freed, so a hook can still reach the
    // other nodes of the tree.
    for (Node* n : order)
        for (size_t i = 0; i < n->components_.size(); ++i) {
            Component* c = n->components_[i].get();
            if (c->awake_) {
                c->awake_ = false;  // once only
                c->OnDestroy();
            }
        }
    CompactComponents();
    for (Node* n : order)
        for (auto& c : n->components_) std::erase(pendingStart_, c.get());

    if (node->parent_) {
        Node* p = node->parent_;
        // The plain pointer goes first; erasing the owning entry after it frees the node with its
        // components and subtree.
        std::erase(p->childList_, node);
        auto it = std::find_if(p->children_.begin(), p->children_.end(), [node](auto& q) { return q.get() == node; });
        if (it != p->children_.end()) p->children_.erase(it);
    } else if (node->scene_) {
        auto& roots = node->scene_->roots_;
        auto it = std::find_if(roots.begin(), roots.end(), [node](auto& q) { return q.get() == node; });
        if (it != roots.end()) roots.erase(it);
    }
}

void World::CompactComponents() {
    auto destroyed = [](Component* c) { return c->destroyed_; };
    // A list keeps a component only while its hook bit is set. One with only the Update bit leaves
    // the fixed and late lists but stays in updaters_ and components_.
    auto without = [](uint8_t bit) { return [bit](Component* c) { return c->destroyed_ || !(c->hooks_ & bit); }; };
    std::erase_if(components_, destroyed);
    std::erase_if(fixedUpdaters_, without(Component::kHookFixedUpdate));
    std::erase_if(updaters_, without(Component::kHookUpdate));
    std::erase_if(lateUpdaters_, without(Component::kHookLateUpdate));
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
    auto state = std::make_shared<RoutineState>();
    if (!routine.Valid()) {
        state->done = true;
        return state;
    }
    if (!owner || owner->destroyed_ || !owner->node_->activeInHierarchy_) {
        log::Warning("[Routine]", "a routine cannot start on an inactive or destroyed object");
        state->done = true;
        return state;
    }
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{std::move(routine), owner, state});
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    // The first part runs right here, up to the first wait, so a routine without waits is finished
    // on return. It is already listed, so it can be stopped from inside, and the pointer survives
    // growth of the list because the entry is on the heap.
    e->routine.GetHandle().resume();
    if (e->routine.Done()) {
        e->stopped = true;
        state->done = true;
    }
    return state;
}

void World::StopRoutine(const RoutineHandle& handle) {
    if (!handle) return;
    for (auto& e : routines_)
        if (e->state == handle && !e->stopped) {
            // Only marked, because a routine may stop itself and its frame must not be freed while
            // it runs. ResumeRoutines and FlushDestroyed erase it later; setting done releases
            // routines that wait on this handle.
            e->stopped = true;
            e->state->done = true;
        }
}

void World::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (e->owner == owner && !e->stopped) {
            e->stopped = true;
            e->state->done = true;
        }
}

bool World::WaitSatisfied(Wait& w, bool endOfFrame) const {
    using K = Wait::Kind;
    // The pass after rendering resumes only EndOfFrame waits, and the ordinary pass refuses
    // exactly those, so a routine wakes in the part of the frame it asked for.
    if (endOfFrame) return w.kind == K::EndOfFrame;
    switch (w.kind) {
        case K::None: return true;
        // A wait that recorded frame 10 is met from frame 11 on, so it does not resume within the
        // same frame.
        case K::NextFrame: return w.frame < time_.frameCount;
        case K::EndOfFrame: return false;
        // Frame times are floats: a hair of tolerance so 5 x 0.02 s reaches 0.1 s.
        case K::ScaledTime: return time_.time >= w.until - 1e-5;
        case K::RealTime: return time_.unscaledTime >= w.until - 1e-5;
        // A wait with no condition counts as met, as do those below with no operation or handle,
        // so the routine continues instead of hanging.
        case K::Condition: return !w.condition || w.condition();
        case K::Operation: return !w.operation || w.operation->IsDone();
        case K::Handle: return !w.other || w.other->done;
    }
    return true;
}

void World::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass have already run up to their first wait and are not looked
    // at until the next pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped) continue;
        auto& leaf = e->routine.Leaf();
        if (!WaitSatisfied(leaf.wait, endOfFrame)) continue;
        // Cleared before the resume, because the resumed code may store its next wait in the same
        // place, and clearing it afterwards would lose that.
        leaf.wait = Wait{};
        Routine::Handle::from_promise(leaf).resume();
        if (e->routine.Done() && !e->stopped) {
            e->stopped = true;
            e->state->done = true;
        }
    }
    // Erased only after the loop, so that the indexes stay right and no frame is freed while it is
    // running.
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped; });
}

}  // namespace engine
