// A loaded scene: a named set of root nodes. Scenes load additively and asynchronously.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace engine {

class Node;
class World;

class Scene final : public Object {
public:
    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    int BuildIndex() const { return buildIndex_; }
    bool IsLoaded() const { return loaded_; }
    // Live root nodes in creation order.
    std::vector<Node*> RootObjects() const;

private:
    friend class World;
    friend class Node;
    Scene(std::string name, std::string path, int buildIndex)
        : name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

    std::string name_;
    std::string path_;
    int buildIndex_ = -1;
    bool loaded_ = false;
    bool persistent_ = false;
    std::vector<std::unique_ptr<Node>> roots_;
};

// Completes over frames; `scene` is set once the load has begun.
class SceneOperation : public AsyncOperation {
public:
    Scene* GetScene() const { return scene_; }

private:
    friend class World;
    enum class Kind { Load, Unload, NextFrame } kind_ = Kind::Load;  // NextFrame: only waits a frame
    std::string name_;
    Scene* scene_ = nullptr;
    int framesLeft_ = 1;
    bool started_ = false;
};

}  // namespace engine
