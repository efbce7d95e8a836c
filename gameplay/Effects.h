// Short-lived board effects: a node that removes itself after a while, and the floating "+N".
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

namespace Plumdrop {

// Destroys its node `lifetime` scaled seconds after it first became active.
class SelfDestroy : public engine::Component {
public:
    static constexpr float kEffectLifetime = 2.0f;

    void Fields(engine::FieldVisitor& v) override;
    float lifetime = kEffectLifetime;

protected:
    void Update() override;

private:
    float elapsed_ = 0;
};

}  // namespace Plumdrop

// The floating score label of a merge.
class ObjScore : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;
    engine::Ref<engine::Node> txtScore;  // node of the world label

    void SetScore(int s);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};
