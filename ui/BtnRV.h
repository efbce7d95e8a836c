// A watch-an-advert button: shows whether a rewarded advert is ready and calls its owner's grant
// when the advert was watched to the end (at once in debug mode).
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Node;
}

class BtnRV : public engine::Component {
public:
    void Fields(engine::FieldVisitor& v) override;

    void OnClick();
    // A rewarded advert has loaded.
    void OnRVUpdate();
    void OnRewardedResponse() {}
    // The advert closed; `watched` is true when it ran to its end.
    void OnRewarded(bool watched);

    bool IsRVReady() const { return isRVready; }

    engine::Ref<engine::Node> objLoading;
    engine::Ref<engine::Node> objVideo;
    std::function<void()> clickCallback;
    bool canClick = true;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowReady(bool ready);

    bool isRVready = false;
    int loadedToken_ = 0;
};
