// The one place that creates and destroys views: a stack per layer, one transition at a time,
// requests queued while a transition runs, back-key routing, click feedback and the fade overlay.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Singleton.h"
#include "engine/core/Template.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "ui/UIView.h"

namespace engine::ui {
class Image;
}

class UIManager : public engine::SingletonPersistent<UIManager> {
public:
    static constexpr float OVERLAY_FADE_SPEED = 4.0f;  // opacity per unscaled second
    static constexpr int SFX_UI_ACCEPT = 13;
    static constexpr int SFX_UI_BACK = 14;

    using PushCallback = std::function<void(UIView*)>;
    using PopCallback = std::function<void()>;
    using TopViewCallback = std::function<void(UIView*)>;

    // Requests that arrived while the manager was busy; run one per frame.
    class ViewCommand {
    public:
        virtual ~ViewCommand() = default;
        virtual void Run(UIManager& manager) = 0;
    };
    class PushViewCommand final : public ViewCommand {
    public:
        PushViewCommand(std::string p, UILayer l, PushCallback cb) : path(std::move(p)), layer(l), callback(std::move(cb)) {}
        void Run(UIManager& manager) override { manager.StartPush(path, layer, callback); }
        std::string path;
        UILayer layer;
        PushCallback callback;
    };
    class PopViewCommand final : public ViewCommand {
    public:
        PopViewCommand(UILayer l, PopCallback cb) : layer(l), callback(std::move(cb)) {}
        void Run(UIManager& manager) override { manager.StartPop(layer, callback); }
        UILayer layer;
        PopCallback callback;
    };
    class GetTopViewCommand final : public ViewCommand {
    public:
        GetTopViewCommand(UILayer l, TopViewCallback cb) : layer(l), callback(std::move(cb)) {}
        void Run(UIManager& manager) override { manager.AnswerTopView(layer, callback); }
        UILayer layer;
        TopViewCallback callback;
    };

    void Fields(engine::FieldVisitor& v) override;

    // A push whose template is missing logs the path and ends without a view; its callback is
    // not called.
    void PushView(const std::string& path, UILayer layer, PushCallback callback = {});
    void PopView(UILayer layer, PopCallback callback = {});
    // Pops the top of the view's layer, which need not be this view.
    void PopView(UIView* view, PopCallback callback = {});
    void GetTopView(UILayer layer, TopViewCallback callback);

    // The lowest view on the layer that is a T; immediate.
    template <class T>
    T* GetActiveView(UILayer layer) const {
        if (!ValidLayer(layer)) return nullptr;
        for (const auto& ref : viewStacks[size_t(layer)])
            if (auto* t = dynamic_cast<T*>(ref.Get())) return t;
        return nullptr;
    }
    bool IsLayerEmpty(UILayer layer) const;
    bool IsReady() const { return !isInTransition && queueCommands.empty(); }
    bool IsInTransition() const { return isInTransition; }

    engine::Routine WaitForReady();
    engine::Routine FadeInOverlay();
    engine::Routine FadeOutOverlay();

    void OnClickButton();
    void OnCloseButton();
    // Replays the confetti object (restarted by switching it off and on).
    void TriggerConfetti();
    void TriggerClearCamera() { clearSolid_ = true; }
    void TriggerSolid() { clearSolid_ = false; }
    // True when the UI camera clears to its background colour, false when it clears depth only.
    bool ClearsSolid() const { return clearSolid_; }
    void SetUICamera(const engine::Camera& camera) { uiCameraView_ = camera; }
    engine::Vec2 WorldToViewportPoint(engine::Vec3 world) const;
    engine::Vec2 ScreenToViewportPoint(engine::Vec3 screen) const;

    // How click and close feedback reaches the sound system (PlaySFX with the id); unset: silent.
    static inline std::function<void(int sfxId)> playSfx;

    // Queued commands and stack sizes, for the debug view.
    size_t QueuedCommands() const { return queueCommands.size(); }
    size_t ViewCount(UILayer layer) const;
    // The stack of a layer, bottom first (entries may be views destroyed behind the manager's back).
    const std::vector<engine::Ref<UIView>>& Views(UILayer layer) const { return viewStacks[size_t(ValidLayer(layer) ? layer : UILayer::FOREGROUND)]; }

    // Designer values.
    engine::Ref<engine::ui::Image> overlay;
    engine::Color overlayColor = engine::Color::Black();
    std::vector<engine::Ref<engine::Node>> layerParents;
    engine::Ref<engine::Node> uiCamera;
    engine::Ref<engine::Node> pConfetti;

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    static bool ValidLayer(UILayer layer) { return int(layer) >= 0 && int(layer) < int(UILayer::COUNT); }
    std::shared_ptr<const engine::Template> GetTemplate(const std::string& path);
    void StartPush(const std::string& path, UILayer layer, PushCallback callback);
    void StartPop(UILayer layer, PopCallback callback);
    void AnswerTopView(UILayer layer, const TopViewCallback& callback);
    void OnBackAndroid();
    engine::Routine PushViewRoutine(std::shared_ptr<const engine::Template> tmpl, UILayer layer, PushCallback callback);
    engine::Routine PopViewRoutine(UILayer layer, PopCallback callback);
    engine::Routine WaitForAnimation(engine::Ref<UIView> view);
    static engine::Routine FadeRoutine(engine::Ref<engine::ui::Image> image, engine::Color color, bool fadeIn);

    std::unordered_map<std::string, std::shared_ptr<const engine::Template>> templateCache;
    std::array<std::vector<engine::Ref<UIView>>, size_t(UILayer::COUNT)> viewStacks;
    std::deque<std::unique_ptr<ViewCommand>> queueCommands;
    bool isInTransition = false;
    bool clearSolid_ = false;
    engine::Camera uiCameraView_;
};
