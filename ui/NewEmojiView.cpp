/*
 * Runs the offer from the level's OnSetEmoji call to its close. Each activation draws the gift and
 * shows its picture, and the advert button stays locked until the show animation ends. The reward
 * path and the "next" path both end in OnClose, which isClickClose lets through once per enabling.
 * Each way out clears the level's offer flag through ClearOfferFlag, and OnDestroy covers removal
 * without a close.
 */
#include "ui/NewEmojiView.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Image.h"
#include "gameplay/CameraBlock.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/TrackingManager.h"
#include "storage/SaveDataClass.h"
#include "ui/BtnRV.h"
#include "ui/RegisterViewComponents.h"

namespace {
void HideDisplayBlock() {
    if (CameraBlock* cb = CameraBlock::Instance()) cb->OnHideBlock(false);
}
}  // namespace

void NewEmojiView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("imgEmoji", imgEmoji);
    v.Field("btnRV", btnRV);
    v.Field("spBomb", spBomb);
    v.Field("spHeart", spHeart);
    v.Field("imgGift", imgGift);
    v.Field("block", block);
}

void NewEmojiView::Awake() {
    UIView::Awake();
    views::Require(*this, "imgEmoji", imgEmoji);
    views::Require(*this, "btnRV", btnRV);
    views::Require(*this, "imgGift", imgGift);
    views::Handlers(*this).RegisterHandler("OnNext", [this] { OnNext(); });
}

void NewEmojiView::OnEnable() {
    // Reset here so that a view enabled again can be closed again.
    isClickClose = false;
    if (btnRV) {
        // OnEndPlayingAnimShow unlocks it, so the advert cannot be started while the view is still
        // animating in.
        btnRV->canClick = false;
        btnRV->clickCallback = [this] { OnClickDone(); };
    }
}

void NewEmojiView::OnActivated() {
    UIView::OnActivated();
    // The template's picture is hidden; the emoji the level set stays, also when a view above closes.
    if (imgEmoji) imgEmoji->GetNode()->SetActive(emojiValue_ > 0);
    // The picture follows the same draw that OnClickDone reads, so the gift shown is the gift
    // granted. A new activation draws again.
    isHeart = DrawHeart(engine::Random::Global());
    if (imgGift) {
        imgGift->SetSprite(isHeart ? spHeart : spBomb);
        // The two sprites may differ in size, so the image is resized after each change.
        imgGift->SetNativeSize();
    }
}

void NewEmojiView::OnEndPlayingAnimShow() {
    UIView::OnEndPlayingAnimShow();
    if (btnRV) btnRV->canClick = true;
    views::PlaySfx(SFX_UNLOCK_NEW);
}

// Can come before or after activation: the value is stored for OnActivated to judge visibility by,
// and the image is also switched on here.
void NewEmojiView::OnSetEmoji(int lv) {
    if (CameraBlock* cb = CameraBlock::Instance()) {
        cb->OnHideBlock(true);
        cb->OnSetValue(lv);
    }
    // One camera draws the board, so the new emoji is shown as a sprite in the circle.
    emojiValue_ = lv;
    if (imgEmoji) {
        imgEmoji->SetSprite(views::EmojiSprite(lv));
        imgEmoji->GetNode()->SetActive(true);
    }
}

// One offer can pass here several times, for example from OnNext, OnClose and OnDestroy, so
// Level::OnOffOffer has to bear repeated calls. A level already gone is skipped.
void NewEmojiView::ClearOfferFlag() {
    if (Plumdrop::Level* l = _level.Get()) l->OnOffOffer();
}

// Grants two of the drawn power through AddCapped, then closes. It runs as the advert button's
// callback, set in OnEnable.
void NewEmojiView::OnClickDone() {
    if (isHeart) {
        Orvex::TrackingManager::SendEvent("RV_POWER_MORE_HEART");
        SaveDataClass::SetPowerHeart(SaveDataClass::AddCapped(SaveDataClass::GetPowerHeart(), kGift));
    } else {
        Orvex::TrackingManager::SendEvent("RV_POWER_MORE_BOMB");
        SaveDataClass::SetPowerBomb(SaveDataClass::AddCapped(SaveDataClass::GetPowerBomb(), kGift));
    }
    HideDisplayBlock();
    ClearOfferFlag();
    OnClose();
}

void NewEmojiView::OnNext() {
    // The flag and the display block are cleared before the advert, so they do not depend on its
    // callback arriving.
    ClearOfferFlag();
    HideDisplayBlock();
    if (auto* services = Orvex::GameApplication::Instance()) {
        // The view may be destroyed while the advert is up, so the callback looks it up again
        // before closing.
        engine::Ref<NewEmojiView> self(this);
        services->ShowInterstitial([self] {
            if (NewEmojiView* v = self.Get()) v->OnClose();
        });
    } else {
        OnClose();
    }
}

void NewEmojiView::OnClose() {
    if (isClickClose) return;
    // Set before the base close, so a further call, such as a late advert callback, returns at
    // once.
    isClickClose = true;
    ClearOfferFlag();
    HideDisplayBlock();
    UIView::OnClose();
}
void NewEmojiView::OnDestroy() {
    ClearOfferFlag();
    UIView::OnDestroy();
}

void NewEmojiView::SetLevel(Plumdrop::Level* level) { _level = level; }
