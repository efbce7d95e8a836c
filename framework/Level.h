// Root of every level controller: a scene component the game host drives
// (Init, BeginLevel, per-frame/step/late updates, EndLevel).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "framework/EventData.h"

class Game;

namespace Base {

class Level : public engine::Component {
public:
    ~Level() override = default;

    void Fields(engine::FieldVisitor& v) override;

    virtual void Init(Game* host);
    virtual void BeginLevel(bool /*isRefresh*/) {}
    virtual void EndLevel(bool /*isRefresh*/) {}
    virtual void UpdateLevel(float /*dt*/) {}
    virtual void FixedUpdateLevel(float /*dt*/) {}
    virtual void LateUpdateLevel(float /*dt*/) {}
    // A tutorial system may override these to place a pointer hint or run scripted steps.
    virtual engine::Vec2 GetTutorialScreenPosition(const std::string& name);
    virtual void RunTutorialCommand(const std::string& commandName, const std::vector<std::string>& words, int& pos);

    // Entry points for the scene's pointer relay; the generic level forwards pointer records.
    virtual void OnPointerDown(const EventData& /*event*/) {}
    virtual void OnPointerUp(const EventData& /*event*/) {}
    virtual void OnDrag(const EventData& /*event*/) {}

    void PauseGame();
    void ResumeGame();
    void SetWin();
    void SetLose();
    bool IsRunning() const;

    Game* GetGame() const { return game; }
    // Resource path of the level's text data ("Levels/Data/Intro"); empty when the level has none.
    const std::string& GetData() const { return data; }
    void SetData(std::string path) { data = std::move(path); }

protected:
    void Awake() override {}
    virtual void Cleanup() {}

    Game* game = nullptr;
    std::string data;
};

// Splits level data into whitespace-separated tokens; empty lines and lines starting with "//"
// are skipped. Appends to `tokens`.
void TokenizeLevelData(std::string_view text, std::vector<std::string>& tokens);

}  // namespace Base
