/*
 * Runs one block from its appearance through aiming, launch, collisions and merging to its
 * removal. SetState moves it through WAIT, APPEAR, AIM and FREE, and a merge takes it through
 * MERGE and WAITINGMERGE back to FREE. For equal blocks a contact only records a partner;
 * FixedUpdateLevel later pulls the pair together, removes one and raises the other, which may then
 * jump at a further match. Bombs and hearts share the same value field under special values and
 * act on contact or on coming to rest. Scoring, explosions and the lose check are passed to the
 * level.
 */
#include "gameplay/Block.h"

#include <array>
#include <cmath>
#include <typeinfo>

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/GameplaySound.h"
#include "gameplay/Level.h"
#include "gameplay/SceneBridge.h"
#include "services/HapticFeedback.h"
#include "storage/SaveDataClass.h"

namespace Plumdrop {

namespace {

void Show(const engine::Ref<engine::Node>& node, bool on) {
    if (engine::Node* n = node.Get()) n->SetActive(on);
}

// Blends two rotations at constant angular speed. For a quarter-turn between the quaternions (dot
// 0) and t = 0.5, both weights are sin 45° / sin 90°, about 0.707.
engine::Quat Slerp(engine::Quat a, engine::Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {  // the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float wa, wb;
    // Nearly equal rotations make sin(theta) close to zero, so dividing by it would be unstable.
    // Plain linear weights are accurate enough here, and the final normalising restores unit
    // length.
    if (dot > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return engine::Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

// GetComponentInParent<Block>() with the type test remembered per component type: dynamic_cast
// compares type names, and contacts ask about the same few types all the time.
Block* BlockOf(const engine::Node* node) {
    struct Seen {
        const std::type_info* type;
        bool isBlock;
    };
    static std::array<Seen, 32> seen{};
    static size_t seenCount = 0;
    for (const engine::Node* n = node; n; n = n->Parent())
        for (const auto& owned : n->Components()) {
            engine::Component* c = owned.get();
            const std::type_info* type = &typeid(*c);
            int isBlock = -1;
            for (size_t i = 0; i < seenCount; ++i)
                if (seen[i].type == type) {
                    isBlock = seen[i].isBlock;
                    break;
                }
            if (isBlock < 0) {
                isBlock = dynamic_cast<Block*>(c) != nullptr;
                if (seenCount < seen.size()) seen[seenCount++] = {type, isBlock != 0};
            }
            if (isBlock && c->IsAlive()) return static_cast<Block*>(c);
        }
    return nullptr;
}

}  // namespace

const char* ToString(Block::State s) {
    switch (s) {
        case Block::State::WAIT: return "WAIT";
        case Block::State::APPEAR: return "APPEAR";
        case Block::State::AIM: return "AIM";
        case Block::State::FREE: return "FREE";
        case Block::State::MERGE: return "MERGE";
        case Block::State::WAITINGMERGE: return "WAITINGMERGE";
    }
    return "?";
}

void Block::Fields(engine::FieldVisitor& v) {
    v.Field("body", body);
    v.Field("animator", animator);
    v.Field("objTrail", objTrail);
    v.Field("center", center);
    v.Field("isDisplay", isDisplay);
    v.Field("objBlock", objBlock);
    v.Field("objBomb", objBomb);
    v.Field("objHeart", objHeart);
    v.Field("blockRenderer", blockRenderer);
    v.Field("listEmojiData", listEmojiData);
    v.Field("emojiBomb", emojiBomb);
    v.Field("emojiCombine", emojiCombine);
    v.Field("maxSpeed", maxSpeed);
    v.Field("chainSearchRange", chainSearchRange);
    v.Field("chainSearchLayerMask", chainSearchLayerMask);
    v.Field("mergeJumpSpeed", mergeJumpSpeed);
    v.Field("mergeMinSpeed", mergeMinSpeed);
    v.Field("mergeMaxSpeed", mergeMaxSpeed);
    v.Field("dtalMove", dtalMove);
    v.Field("restDrag", restDrag);
    v.Field("restAngularDrag", restAngularDrag);
}

void Block::Awake() {
    LevelItem::Awake();
    Show(objTrail, false);
    Show(objBlock, false);
    Show(objBomb, false);
    Show(objHeart, false);
    if (isDisplay) Show(objBlock, true);
}

void Block::ShowMaterial(const std::string& name) {
    currentMaterial_ = name;
    scene::SetRendererMaterial(blockRenderer.Get(), name);
}

// Hearts and bombs switch their own models, other negative values become 0, and a value past the
// emoji list is stored but leaves the material as it was. The plain model is shown first because
// ChangeCombine and ChangeBomb hide it again.
void Block::SetValue(int value) {
    Show(objBlock, true);
    if (value == COMBINE)
        ChangeCombine();
    else if (value == BOMB)
        ChangeBomb();
    else if (value < 0)
        value = 0;
    _value = value;
    if (value >= 0 && value < int(listEmojiData.size())) ShowMaterial(listEmojiData[size_t(value)].mat);
}

void Block::ChangeBomb() {
    _value = BOMB;
    ShowMaterial(emojiBomb.mat);
    Show(objBlock, false);
    Show(objBomb, true);
    Show(objHeart, false);
}

void Block::ChangeCombine() {
    _value = COMBINE;
    ShowMaterial(emojiCombine.mat);
    Show(objBlock, false);
    Show(objBomb, false);
    Show(objHeart, true);
}

// Entering the current state again does nothing, so its entry effects run once per change. The
// body is made kinematic for MERGE, where the block is placed by hand, and dynamic again for
// WAITINGMERGE and FREE.
void Block::SetState(State newState) {
    if (newState == state) return;
    // Leaving FREE forgets the recorded partner, so an old contact cannot start a merge after the
    // block is free again.
    if (state == State::FREE) mergeTarget.Reset();
    state = newState;
    switch (newState) {
        case State::APPEAR:
            if (animator) animator->SetTrigger("Appear");
            break;
        case State::FREE:
        case State::WAITINGMERGE:
            if (body) body->SetKinematic(false);
            break;
        case State::MERGE:
            mergeTimer = 0;
            if (body) body->SetKinematic(true);
            break;
        case State::WAIT:
        case State::AIM: break;
    }
}

// Takes effect only from WAIT, as EndAppear does only from APPEAR, so a late or repeated call
// cannot pull a launched block back to aiming.
void Block::Appear() {
    if (state == State::WAIT) SetState(State::APPEAR);
}

void Block::EndAppear() {
    if (state == State::APPEAR) SetState(State::AIM);
}

void Block::SetX(float x) {
    if (!cachedNode) return;
    engine::Vec3 p = cachedNode->LocalPosition();
    p.x = x;
    cachedNode->SetLocalPosition(p);
}

bool Block::Usable() const {
    engine::Node* n = GetNode();
    return IsAlive() && engine::Exists(n) && n->ActiveInHierarchy();
}

// Returns the origin when the block is inactive, destroyed or has no center node, so read the
// position before destroying the block.
engine::Vec3 Block::GetCenterPosition() const {
    if (!Usable() || !center) return {};
    return center->Position();
}

engine::Vec3 Block::GetBodyPosition() const { return body ? body->Position() : engine::Vec3{}; }

// FREE comes first because it makes the body dynamic, ready to take the push along +z. Bombs and
// hearts are charged to the saved stock at launch, not when they go off.
void Block::Launch(float speed) {
    SetState(State::FREE);
    if (body) body->AddVelocityChange({0, 0, speed});
    sound::PlaySFX(sound::SFX_SHOOT);
    HapticFeedback::Generate(UIFeedbackType::ImpactLight);
    // Arms one hit sound; the first bump against a block that neither merges nor sets off a power
    // uses it up.
    isCollitionSfx = true;
    Show(objTrail, true);
    if (_value == BOMB)
        SaveDataClass::SetPowerBomb(SaveDataClass::GetPowerBomb() - 1);
    else if (_value == COMBINE)
        SaveDataClass::SetPowerHeart(SaveDataClass::GetPowerHeart() - 1);
}

// Acts only between two FREE blocks, so one that is aiming or in the middle of a merge is ignored.
// The cases are tried in order: heart, bomb, equal value, then a plain bump.
void Block::HandleContact(const engine::Contact& contact) {
    if (state != State::FREE) return;
    Show(objTrail, false);
    // Most contacts are with the board and walls, which have no body: no block to look for there.
    if (!contact.otherRigidbody) return;
    Block* other = contact.otherNode ? BlockOf(contact.otherNode) : nullptr;
    if (!other || other == this || other->state != State::FREE) return;
    Level* lv = GetLevel();

    // Powers act on ordinary blocks; two powers touching leave each other alone.
    if (other->_value == COMBINE && _value >= 0) {
        GetWorld().Destroy(other->GetNode());
        SetValue(_value + 1);
        if (lv) {
            const engine::Vec3 c = GetCenterPosition();
            // Scored before the burst's save, so the saved board never has the raised block without its points.
            lv->OnMerge(c, _value);
            lv->OnExplodeAt(c, 1);
            lv->RemoveBlock(other);
        }
        return;
    }
    if (other->_value == BOMB && _value >= 0) {
        sound::PlaySFX(sound::SFX_BOMB_1);
        // The explosion is centred on this block, so it has to be reported before either node is
        // destroyed.
        if (lv) {
            lv->OnExplodeAt(GetCenterPosition(), 2);
            lv->RemoveBlock(this);
            lv->RemoveBlock(other);
        }
        GetWorld().Destroy(other->GetNode());
        GetWorld().Destroy(GetNode());
        return;
    }
    // Equal powers are not a merge: they bounce off each other like unequal blocks.
    if (other->_value == _value && _value >= 0) {
        // The first partner is kept, so touching a second equal block in the meantime neither
        // replaces it nor repeats the haptic. The merge itself waits for FixedUpdateLevel.
        if (!mergeTarget) {
            mergeTarget = other;
            HapticFeedback::Generate(UIFeedbackType::ImpactLight);
        }
        return;
    }
    if (isCollitionSfx) {
        isCollitionSfx = false;
        sound::PlayRandomSFX(sound::SFX_HIT_BLOCK_1, sound::SFX_HIT_BLOCK_2);
    }
}

// Does its work once per change and only while FREE. On coming to rest a bomb or heart goes off
// and destroys itself, with radius argument 2 or 1; an ordinary block is stopped and asks the
// level for the lose check.
void Block::SetIsStay(bool stay) {
    if (stay == _isStay || state != State::FREE) return;
    _isStay = stay;
    if (!stay) return;
    Level* lv = GetLevel();
    if (_value == COMBINE || _value == BOMB) {
        sound::PlaySFX(sound::SFX_BOMB_1);
        if (lv) {
            lv->OnExplodeAt(GetCenterPosition(), _value == COMBINE ? 1 : 2);
            lv->RemoveBlock(this);
        }
        GetWorld().Destroy(GetNode());
        return;
    }
    // The game counts it at rest from here: what speed is left would only let it creep.
    if (engine::Rigidbody* rb = body.Get()) {
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
    }
    if (lv) lv->OnCheckLose(GetCenterPosition());
}

// Swaps the body's drag only when the resting condition flips. The normal values are saved on
// entering rest, before they are overwritten, so the resting drag is never mistaken for them;
// moving again or leaving FREE brings them back.
void Block::UpdateRestDrag(engine::Rigidbody* rb) {
    if (!rb) return;
    const bool damp = _isStay && state == State::FREE;
    if (damp == restDamped_) return;
    restDamped_ = damp;
    if (damp) {
        normalDrag_ = rb->drag;
        normalAngularDrag_ = rb->angularDrag;
        rb->SetDrag(restDrag, restAngularDrag);
    } else {
        rb->SetDrag(normalDrag_, normalAngularDrag_);
    }
}

// Sets the state directly, so none of SetState's entry effects run here.
void Block::BeginLevel() {
    LevelItem::BeginLevel();
    state = State::WAIT;
    mergeTarget.Reset();
}

// Order matters: speed limits and the rest check come first, then the drag that depends on their
// result, then the step for the current state.
void Block::FixedUpdateLevel(float dt) {
    engine::Rigidbody* rb = body.Get();
    if (rb && Usable()) {
        engine::Vec3 vel = rb->Velocity();
        const float s = vel.Length();
        // This threshold divides moving from resting. Above it the speed is capped by scaling,
        // which keeps the direction: at speed 30 with a maxSpeed of 20 the vector is multiplied by
        // 2/3.
        if (s > 10 * dtalMove) {
            bool changed = false;
            if (s > maxSpeed) {
                vel = vel * (maxSpeed / s);
                changed = true;
            }
            // Never let a block slide back toward the start point.
            if (vel.z < -10 * dtalMove) {
                vel.z = std::abs(vel.z);
                changed = true;
            }
            // Setting a velocity wakes the body and restarts its way to sleep: only when it changes.
            if (changed) rb->SetVelocity(vel);
            // Clears the flag so that the next stop counts as a new one and runs the lose check
            // again.
            if (_isStay && state == State::FREE) _isStay = false;
        } else {
            SetIsStay(true);
            if (!IsAlive() || !engine::Exists(GetNode())) return;  // a power went off at rest
        }
    }
    UpdateRestDrag(rb);

    switch (state) {
        case State::WAITINGMERGE:
            // SetState zeroed the timer on entering MERGE. Until it reaches mergeTime the raised
            // block is not FREE, so contacts cannot start another merge.
            mergeTimer += dt;
            if (mergeTimer >= mergeTime) SetState(State::FREE);
            break;
        case State::MERGE: {
            if (rb) {
                rb->SetVelocity({});
                rb->SetAngularVelocity({});
            }
            // The partner marked as the end of the pair leaves the level's list and is deleted;
            // the other one carries on below as the merged block.
            if (mergeEnd) {
                if (Level* lv = GetLevel()) lv->RemoveBlock(this);
                Delete();
                break;
            }
            SetPosition(mergePos);
            SetRotation(mergeRot);
            // The value goes up before the search, so two 3s become a 4 that looks for other 4s.
            // WAITINGMERGE also comes before it, because the body must be dynamic to take the jump
            // velocity.
            SetValue(_value + 1);
            SetState(State::WAITINGMERGE);
            ChainSearch();
            if (Level* lv = GetLevel()) lv->OnMerge(mergePos, _value);
            break;
        }
        case State::FREE: {
            if (rb) {
                engine::Vec3 vel = rb->Velocity();
                const float s = vel.Length();
                if (s > maxSpeed) rb->SetVelocity(vel * (maxSpeed / s));
            }
            Block* target = mergeTarget.Get();
            if (target && target->state == State::FREE) {
                // Both blocks are moved to the midpoint with a half-way rotation, so centres at z
                // 2 and z 4 meet at 3. The partner is marked to vanish and this block to survive.
                const engine::Vec3 point = (GetPosition() + target->GetPosition()) * 0.5f;
                const engine::Quat rot = Slerp(GetRotation(), target->GetRotation(), 0.5f);
                SetPosition(point);
                SetRotation(rot);
                target->SetPosition(point);
                target->SetRotation(rot);
                target->Merge(point, rot, true);
                Merge(point, rot, false);
            }
            break;
        }
        case State::WAIT:
        case State::APPEAR:
        case State::AIM: break;
    }
}

// Only a FREE block can enter a merge. When both blocks recorded each other, the first to update
// takes both out of FREE, so the pair merges once.
void Block::Merge(engine::Vec3 pos, engine::Quat rot, bool end) {
    if (state != State::FREE) return;
    mergeEnd = end;
    mergeTime = 0.2f;
    mergePos = pos;
    mergeRot = rot;
    SetState(State::MERGE);
}

// Throws the freshly merged block at the nearest FREE block of the same value further along the
// board, or in a random forward hop when there is none. At most MAX_BLOCK_COLLIDER colliders are
// examined.
void Block::ChainSearch() {
    engine::Rigidbody* rb = body.Get();
    engine::PhysicsWorld* physics = engine::PhysicsWorld::Current();
    if (!rb || !physics) return;
    const engine::Vec3 c = GetCenterPosition();
    const int n = physics->OverlapSphere(c, chainSearchRange, uint32_t(chainSearchLayerMask), blockColliders.data(),
                                         MAX_BLOCK_COLLIDER);
    Block* best = nullptr;
    engine::Vec3 bestCenter{};
    float bestDistance = 0;
    for (int i = 0; i < n; ++i) {
        engine::Collider* col = blockColliders[size_t(i)];
        // The buffer outlives this call, so each entry is cleared once read and no pointer to a
        // destroyed collider stays behind.
        blockColliders[size_t(i)] = nullptr;
        if (!engine::Exists(col)) continue;
        Block* b = BlockOf(col->GetNode());
        if (!b || b == this || b->state != State::FREE || b->_value != _value) continue;
        const engine::Vec3 bc = b->GetCenterPosition();
        if (!(bc.z > c.z)) continue;  // only further along the board
        const float d = engine::Distance(bc, c);
        if (!best || d < bestDistance) {
            best = b;
            bestCenter = bc;
            bestDistance = d;
        }
    }

    const Level* lv = GetLevel();
    const float g = lv ? lv->gravity : 9.81f;
    if (best && g > 1e-4f) {
        const engine::Vec3 d = bestCenter - c;
        float v = mergeJumpSpeed;
        // Solves the throw for the moment the block falls to the target's height. With g = 10, v =
        // 5 and a level target, t = (5 + 5) / 10 = 1 s, so the horizontal speed equals the
        // distance. A negative term means the jump cannot reach that height: for a target 5
        // higher, v is raised to 10, the peak lies exactly at the target and t is again 1 s.
        float term = v * v - 2 * g * d.y;
        if (term < 0) {
            v = std::sqrt(2 * g * d.y);
            term = 0;
        }
        const float t = (v + std::sqrt(term)) / g;
        const engine::Vec3 flat{d.x, 0, d.z};
        const float horizontal = flat.Length();
        rb->SetVelocity(flat.Normalized() * (horizontal / t) + engine::Vec3{0, v, 0});
        return;
    }
    auto& random = engine::Random::Global();
    const float speed = random.Range(mergeMinSpeed, mergeMaxSpeed);
    engine::Vec3 dir;
    random.OnUnitSphere(dir.x, dir.y, dir.z);
    const engine::Vec3 r = dir * speed;
    // The absolute value keeps the hop from going backwards along z, and the jump speed is added
    // to the random vertical part.
    rb->SetVelocity({r.x, mergeJumpSpeed + r.y, std::abs(r.z)});
}

// The position is in world space but the rotation is local, and SetBlockData writes them back the
// same way. State and merge progress are not included.
BlockData Block::GetBlockData() const {
    BlockData d;
    d.level = _value;
    if (cachedNode) {
        d.pos = cachedNode->Position();
        d.localRotate = cachedNode->LocalEulerAngles();
    }
    if (body) {
        d.angleVelocity = body->AngularVelocity();
        d.velocity = body->Velocity();
    }
    return d;
}

// The block comes back FREE whatever its state was when the data was taken. The value goes through
// SetValue, so the model and material are set to match.
void Block::SetBlockData(const BlockData& data) {
    SetValue(data.level);
    if (cachedNode) {
        cachedNode->SetPosition(data.pos);
        cachedNode->SetLocalEulerAngles(data.localRotate);
    }
    // Free first: a kinematic body would drop the velocities.
    SetState(State::FREE);
    if (body) {
        body->SetAngularVelocity(data.angleVelocity);
        body->SetVelocity(data.velocity);
    }
    if (animator) animator->SetTrigger("Normal");
}

}  // namespace Plumdrop
