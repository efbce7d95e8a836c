// The block views show an emoji with (end view, new-emoji view); one per scene.
#pragma once

#include "engine/core/Singleton.h"
#include "gameplay/Block.h"

namespace engine {
class Animator;
}

class CameraBlock : public engine::SingletonMonoBehavior<CameraBlock> {
public:
    void Fields(engine::FieldVisitor& v) override;

    engine::Ref<Plumdrop::Block> block;  // display only, never registered with the level
    engine::Ref<engine::Node> objDisplay;
    engine::Ref<engine::Animator> animator;

    void OnSetValue(int v);
    void OnHideBlock(bool isShow);
};
