// The new-emoji offer: celebrates the emoji just reached and offers two bombs or two combines for
// a rewarded advert; "next" skips the gift.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "gameplay/LevelViews.h"
#include "ui/UIView.h"

namespace engine {
class Node;
namespace ui {
class Image;
}
}  // namespace engine
class BtnRV;

class NewEmojiView : public UIView, public Plumdrop::LevelOfferView {
public:
    static constexpr int SFX_UNLOCK_NEW = 24;
    static constexpr int kGift = 2;
    // Five chances in nine for combines, four for bombs.
    static bool DrawHeart(engine::Random& random) { return random.Range(1, 10) < 6; }

    void Fields(engine::FieldVisitor& v) override;

    void SetLevel(Plumdrop::Level* level) override;
    void OnSetEmoji(int lv) override;
    void OnClickDone();
    void OnNext();
    void OnClose() override;
    void OnActivated() override;
    void OnDeactivated() override { UIView::OnDeactivated(); }
    void OnEndPlayingAnimShow() override;

    bool IsHeart() const { return isHeart; }
    bool IsClosing() const { return isClickClose; }

    engine::Ref<engine::ui::Image> imgEmoji;
    engine::Ref<BtnRV> btnRV;
    std::string spBomb = "bomb", spHeart = "heart";
    engine::Ref<engine::ui::Image> imgGift;
    engine::TemplateRef block;

protected:
    void Awake() override;
    void OnEnable() override;
    // However the view goes (popped from under another view, its scene gone), aiming is free again.
    void OnDestroy() override;

private:
    void ClearOfferFlag();

    engine::Ref<Plumdrop::Level> _level;
    bool isHeart = true;
    bool isClickClose = false;
    int emojiValue_ = 0;  // the emoji shown, once the level has set it
};
