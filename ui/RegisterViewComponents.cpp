/*
 * Registers the view types under the names their templates use and holds the small helpers that
 * views share for handler tables, sounds, links, text and emoji sprites. Registration starts with
 * the base interface types, adds the view types and finally installs the link opener unless one is
 * present. Opening the store page passes through the identifier lookup, the link builder and that
 * opener, so replacing the opener redirects the links sent through these helpers.
 */
#include "ui/RegisterViewComponents.h"

#include "engine/text/EmojiAtlas.h"
#include "engine/ui/UIResources.h"

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Registry.h"
#include "engine/ui/HandlerTable.h"
#include "localization/Localization.h"
#include "services/BuildInfo.h"
#include "services/GameApplication.h"
#include "services/LinkOpener.h"
#include "services/Logger.h"
#include "ui/BtnRV.h"
#include "ui/ConsentView.h"
#include "ui/HUDView.h"
#include "ui/HomeView.h"
#include "ui/LanguagesView.h"
#include "ui/NewEmojiView.h"
#include "ui/RateView.h"
#include "ui/RegisterUiComponents.h"
#include "ui/SplashScreen.h"
#include "ui/UIManager.h"
#include "ui/UpdateView.h"
#include "ui/MetaController.h"
#include "ui/SettingView.h"
#include "ui/StatusImage.h"
#include "ui/MoneyAnimation.h"
#include "ui/MoneyUpdate.h"
#include "ui/InGameMoney.h"
#include "ui/WinView.h"

void RegisterViewComponents() {
    RegisterUiComponents();
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<HUDView>("HUDView");
    r.Add<ProgressImage>("ProgressImage");
    r.Add<LevelUpAnim>("LevelUpAnim");
    r.Add<WinView>("WinView");
    r.Add<NewEmojiView>("NewEmojiView");
    r.Add<BtnRV>("BtnRV");
    r.Add<HomeView>("HomeView");
    r.Add<RateView>("RateView");
    r.Add<ATTView>("ATTView");
    r.Add<UpdateView>("UpdateView");
    r.Add<LanguagesView>("LanguagesView");
    r.Add<SplashScreen>("SplashScreen");
    r.Add<MetaController>("MetaController");
    r.Add<SettingView>("SettingView");
    r.Add<StatusImage>("StatusImage");
    r.Add<MoneyUpdate>("MoneyUpdate");
    r.Add<MoneyAnimation>("MoneyAnimation");
    r.Add<InGameMoney>("InGameMoney");
    r.Add<TopMoneyController>("TopMoneyController");
    // Kept when already set, so a recorder installed beforehand stays in charge.
    if (!views::openLink) views::openLink = [](const std::string& url) { Orvex::LinkOpener::Open(url); };
}

namespace views {

engine::ui::HandlerTable& Handlers(engine::Component& owner) {
    engine::Node* node = owner.GetNode();
    // Components on one node share a single table, so an existing one is looked up before another
    // is added.
    if (auto* t = node->GetComponent<engine::ui::HandlerTable>()) return *t;
    return *node->AddComponent<engine::ui::HandlerTable>();
}

void RequireRef(const engine::Component& owner, std::string_view field, bool present) {
    // The message is put together only for a missing reference, so a complete template costs no
    // string work.
    if (present) return;
    std::string msg = owner.GetNode()->Name() + ": template sets no '" + std::string(field) + "'; left out";
    Orvex::Logger::Warning(msg, "[UI]");
}

void PlaySfx(int id) {
    if (UIManager::playSfx) UIManager::playSfx(id);
}

std::string StoreLink() {
    const Orvex::GameApplication* services = Orvex::GameApplication::Instance();
    // The running application's identifier wins; the built-in one stands in while no application
    // instance exists.
    return Orvex::LinkOpener::StorePage(services ? services->ApplicationId() : Orvex::kApplicationId);
}

void OpenStoreLink() {
    if (const std::string link = StoreLink(); !link.empty()) OpenLink(link);
}

void OpenLink(const std::string& url) {
    if (openLink)
        openLink(url);
    else
        Orvex::Logger::Info("no link opener; would open " + url, "[UI]");
}

std::string Localize(std::string_view id) { return Localization::GetTextWithID(id); }

std::string LocalizeWithNumber(std::string_view id, long long number) {
    std::string text = Localize(id);
    const std::string n = std::to_string(number);
    // Only the first "{0}" is replaced, three characters long: "Level {0}" with 7 gives "Level 7",
    // and plain "Level" gives the same through the fallback.
    if (size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, n);
    else
        text += " " + n;  // a text that forgot its place for the number still shows it
    return text;
}

std::string EmojiSprite(int value) {
    if (const engine::EmojiAtlas* atlas = engine::ui::GetSpriteAtlas())
        if (const engine::EmojiSprite* s = atlas->ByValue(value)) return s->name;
    // Reached both without an atlas and with an atlas that has no sprite for the value.
    return {};
}

}  // namespace views
