// Merges, score, bursts, confetti, background colours, the two powers and the new-emoji offer.
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "gameplay/CameraShake.h"
#include "gameplay/Effects.h"
#include "gameplay/GameplaySound.h"
#include "gameplay/Level.h"
#include "gameplay/SceneBridge.h"
#include "services/GameApplication.h"
#include "services/TrackingManager.h"
#include "ui/UIManager.h"

namespace Plumdrop {

namespace {
// 2^lv, saturated: a board restored with a huge value must not overflow the score.
int PowerOfTwo(int lv) {
    if (lv < 0) return 1;
    // 2^30 is the largest power that fits a 32-bit int; 2^31 is already one past its maximum.
    if (lv >= 31) return std::numeric_limits<int>::max();
    return int(std::exp2f(float(lv)));
}
// Adds in 64 bits and clamps only the upper end, which is enough for the non-negative points
// merges add. For example, 2147483000 + 1024 gives 2147483647 instead of wrapping.
int SaturatingAdd(int a, int b) {
    const long long s = (long long)a + b;
    return s > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(s);
}
}  // namespace

// Runs once per merge with the level lv that the merge reports. Effects and prompts come first,
// then the record and offer bookkeeping, then the confetti and the score.
void Level::OnMerge(engine::Vec3 pos, int lv) {
    OnExplodeAt(pos, 0);
    // Maps any level onto sounds 1 to 8: level 7 plays 8, level 8 wraps to 1, and a negative level
    // such as -1 gives 8 because the remainder is shifted back above zero.
    sound::PlayMergeBlock(((lv % 8) + 8) % 8 + 1);
    // Called before maxLevel is updated, so the prompt thresholds see the best level from before
    // this merge.
    OnCheckPermission();

    bool scheduledOffer = false;
    if (lv > maxLevel) {
        maxLevel = lv;
        // A new record from level 4 up schedules an offer. It is not shown here; only the level
        // and a delay are stored, so a chain of merges can replace it with a higher level.
        if (lv >= 4) {
            willShowOfferAtLv = lv;
            checkChainTimer = GameManager::Instance() ? GameManager::Instance()->DelayTimeChain : 1.2f;
            OnChangeColor();
            scheduledOffer = true;
        }
        Orvex::TrackingManager::SendEvent("GAME_GET_NEW_EMOJI", std::to_string(lv));
    }

    const float timeShowingOffer = GameManager::Instance() ? GameManager::Instance()->TimeShowingOffer : 20.0f;
    // The second way to an offer, for merges that set no record: level 6 or more, no offer open,
    // enough time since the last one, and a level above the one already scheduled.
    if (lv >= 6 && !isShowNewEmoji && Orvex::GameApplication::Instance() && !scheduledOffer &&
        timeShowOfferTimer >= timeShowingOffer && willShowOfferAtLv < lv) {
        willShowOfferAtLv = lv;
        checkChainTimer = GameManager::Instance() ? GameManager::Instance()->DelayTimeChain : 1.2f;
    }

    // Counts down from 4, so every fourth merge fires all the confetti.
    if (--timeShowConfetti <= 0) {
        timeShowConfetti = 4;
        for (auto& c : confettis) scene::PlayParticles(c.Get());
    }

    if (LevelHud* h = Hud()) {
        _score = SaturatingAdd(_score, PowerOfTwo(lv));
        h->OnScore(_score);
        h->OnCheckProgressBar(lv);
    }

    // The label shows this merge's own points, not the total: a level 5 merge shows 32.
    if (engine::Node* label = SpawnEffect(templateScore, pos + engine::Vec3{0, 1.5f, 0}))
        if (auto* s = label->GetComponent<ObjScore>()) s->SetScore(PowerOfTwo(lv));
}

// Returns null when the template is unset or cannot be instantiated, so callers must test the
// result before using it. The node has no parent, so pos is a world position.
engine::Node* Level::SpawnEffect(const engine::TemplateRef& tmpl, engine::Vec3 pos) {
    if (!tmpl) return nullptr;
    engine::Node* node = GetWorld().Instantiate(tmpl.asset.get(), nullptr);
    if (!node) return nullptr;
    node->SetActive(true);
    node->SetPosition(pos);
    // Every effect goes after 2 s, whether or not its template says so.
    if (!node->GetComponent<SelfDestroy>()) node->AddComponent<SelfDestroy>();
    return node;
}

// Type 2 is the bomb burst with a camera shake, type 1 the heart burst, and anything else the
// plain one. The two special types also save the board, while a plain merge does not save here.
void Level::OnExplodeAt(engine::Vec3 pos, int type) {
    const engine::TemplateRef* tmpl = &templateExp;
    if (type == 2) {
        OnSaveCurrentStatus();
        if (CameraShake* shake = cameraShake.Get()) shake->Shake(0.2f);
        tmpl = &templateExpBomb;
    } else if (type == 1) {
        OnSaveCurrentStatus();
        tmpl = &templateExpHeart;
    }
    SpawnEffect(*tmpl, pos);
}

void Level::OnBomb() {
    if (Block* b = activeBlock.Get()) {
        b->ChangeBomb();
        // Set only when a block was there to change, so a request without an active block leaves
        // the power off.
        isPower = true;
    }
}

void Level::OnCombine() {
    if (Block* b = activeBlock.Get()) {
        b->ChangeCombine();
        isPower = true;
    }
}

void Level::OnShowOfferPower(int lv) {
    // An open offer blocks another, and the same level is never offered twice in a row.
    if (isShowNewEmoji || lv == lastOffer) return;
    lastOffer = lv;
    // Ends the current press, so releasing the pointer over the offer view does not launch the
    // block.
    isAimPressing = false;
    timeShowOfferTimer = 0;
    willShowOfferAtLv = 0;
    checkChainTimer = 0;
    isShowNewEmoji = true;
    Orvex::TrackingManager::SendEvent("GAME_SHOW_EMOJI_VIEW");
    if (UIManager* ui = UIManager::Instance()) {
        engine::Ref<Level> self(this);
        ui->PushView("UI/Views/NewEmojiView", UILayer::FOREGROUND, [self, lv](UIView* view) {
            Level* l = self.Get();
            auto* offer = dynamic_cast<LevelOfferView*>(view);
            if (!l || !offer) return;
            offer->SetLevel(l);
            offer->OnSetEmoji(lv);
        });
    }
}

void Level::OnChangeColor() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->listBackgroundColor.empty()) return;
    auto& random = engine::Random::Global();
    const auto& colors = gm->listBackgroundColor;
    if (backgroundRenderer) {
        const auto& c = colors[size_t(random.Range(0, int(colors.size())))];
        scene::SetRendererColor(backgroundRenderer.Get(), "_ColorTop", c.topColor);
        scene::SetRendererColor(backgroundRenderer.Get(), "_Color", c.bottomColor);
    }
    if (!SkyboxMat.empty()) {
        // Drawn separately from the background's colours, so the sky may get a different pair.
        const auto& c = colors[size_t(random.Range(0, int(colors.size())))];
        scene::SetLibraryColor(SkyboxMat, "_Color1", c.bottomColor);
        scene::SetLibraryColor(SkyboxMat, "_Color2", c.topColor);
    }
}

}  // namespace Plumdrop
