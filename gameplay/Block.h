// One emoji on the board: a rigid body with a value. It is spawned, appears, is aimed, flies free,
// and merges with an equal block it touches into one block of the next value, which then hops
// toward the nearest equal block further along the board. Bombs and hearts act on what they touch.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "gameplay/BlockData.h"
#include "gameplay/EmojiInfo.h"
#include "gameplay/LevelItem.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
struct Contact;
}  // namespace engine

namespace Plumdrop {

class Block : public LevelItem {
public:
    enum class State : int32_t { WAIT = 0, APPEAR = 1, AIM = 2, FREE = 3, MERGE = 4, WAITINGMERGE = 5 };
    enum EMOJI_TYPE : int32_t { BOMB = -1, COMBINE = -2 };

    static constexpr int MAX_BLOCK_COLLIDER = 10;
    // Scratch buffer of the chain search, shared by every block; one search runs at a time.
    static inline std::array<engine::Collider*, MAX_BLOCK_COLLIDER> blockColliders{};

    void Fields(engine::FieldVisitor& v) override;

    // ---- designer values (set on the template)
    engine::Ref<engine::Rigidbody> body;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Node> objTrail;
    engine::Ref<engine::Node> center;
    bool isDisplay = false;
    engine::Ref<engine::Node> objBlock, objBomb, objHeart;
    engine::Ref<engine::Node> blockRenderer;  // node of the mesh renderer that shows the emoji
    std::vector<EmojiInfo> listEmojiData;
    EmojiInfo emojiBomb, emojiCombine;
    float maxSpeed = 25.0f;
    float chainSearchRange = 6.0f;
    int chainSearchLayerMask = 1 << 8;
    float mergeJumpSpeed = 6.0f;
    float mergeMinSpeed = 1.0f;
    float mergeMaxSpeed = 3.0f;
    float dtalMove = 0.05f;
    // Drag while the block rests, so it settles instead of creeping; moving blocks keep the body's own.
    float restDrag = 10.0f;
    float restAngularDrag = 50.0f;  // stops any turn within a step

    // ---- run-time state (public for views, tools and tests; written by the block itself)
    State state = State::WAIT;
    int _value = 0;
    engine::Ref<Block> mergeTarget;
    engine::Vec3 mergePos{};
    engine::Quat mergeRot{};
    bool mergeEnd = false;
    float mergeTime = 0;
    float mergeTimer = 0;
    bool _isStay = true;
    bool isCollitionSfx = false;

    void SetValue(int value);
    int GetValue() const { return _value; }
    void ChangeBomb();
    void ChangeCombine();
    void Appear();
    void EndAppear();
    bool IsAiming() const { return state == State::AIM; }
    bool IsFree() const { return state == State::FREE; }
    State GetState() const { return state; }
    void SetX(float x);
    engine::Vec3 GetCenterPosition() const;
    engine::Vec3 GetBodyPosition() const;
    void Launch(float speed);
    void Merge(engine::Vec3 pos, engine::Quat rot, bool end);
    BlockData GetBlockData() const;
    void SetBlockData(const BlockData& data);
    bool IsStay() const { return _isStay; }
    // Writing runs the rest transition.
    void SetIsStay(bool stay);
    // The library material the renderer shows now (empty before the first value).
    const std::string& CurrentMaterial() const { return currentMaterial_; }

    void BeginLevel() override;
    void FixedUpdateLevel(float dt) override;
    void HandleContact(const engine::Contact& contact);
    void OnContact(const engine::Contact& contact) override { HandleContact(contact); }

protected:
    void Awake() override;

private:
    void SetState(State newState);
    void ShowMaterial(const std::string& name);
    void ChainSearch();
    bool Usable() const;

    void UpdateRestDrag(engine::Rigidbody* rb);

    std::string currentMaterial_;
    bool restDamped_ = false;
    float normalDrag_ = 0, normalAngularDrag_ = 0;
};

const char* ToString(Block::State state);

}  // namespace Plumdrop
