// An item of a level of type P; C is the game's item base (derived from this class).
#pragma once

#include "engine/core/Object.h"
#include "framework/EventData.h"
#include "framework/LevelItem.h"

namespace Base {

template <class P, class C>
class LevelItemGeneric : public LevelItem {
public:
    ~LevelItemGeneric() override = default;

    void SetLevel(P* owner) { level = owner; }
    P* GetLevel() const { return level.Get(); }

    // Called on registration (AddItem).
    virtual void BeginLevel() {
        isDeleted = false;
        processTouch = true;
    }
    virtual void EndLevel() { processTouch = false; }
    virtual void UpdateLevel(float /*dt*/) {}
    virtual void FixedUpdateLevel(float /*dt*/) {}
    virtual void LateUpdateLevel(float /*dt*/) {}

    // Marks the item; the level disposes of it in its next per-frame pass.
    void Delete() { isDeleted = true; }
    bool IsDeleted() const { return isDeleted; }

    void OnPointerDown(const EventData& e) {
        if (auto* p = Accepts(e)) ProcessPointerDown(*p);
    }
    void OnPointerUp(const EventData& e) {
        if (auto* p = Accepts(e)) ProcessPointerUp(*p);
    }
    void OnDrag(const EventData& e) {
        if (auto* p = Accepts(e)) ProcessDrag(*p);
    }

protected:
    void SetWin() {
        if (P* l = level.Get()) l->SetWin();
    }
    void SetLose() {
        if (P* l = level.Get()) l->SetLose();
    }

    virtual void ProcessPointerDown(const PointerEventData& /*event*/) {}
    virtual void ProcessPointerUp(const PointerEventData& /*event*/) {}
    virtual void ProcessDrag(const PointerEventData& /*event*/) {}

    engine::Ref<P> level;
    bool isDeleted = false;
    bool processTouch = false;

private:
    const PointerEventData* Accepts(const EventData& e) const {
        if (!processTouch || isDeleted) return nullptr;
        return dynamic_cast<const PointerEventData*>(&e);
    }
};

}  // namespace Base
