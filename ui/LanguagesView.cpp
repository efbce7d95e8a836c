/*
 * Builds one button per entry of the language table when the view loads, and switches language
 * when a button other than the current one is pressed. The button's node name carries the language
 * key from OnLoaded to OnButtonPressed. Loading is asynchronous, so the finishing callback looks
 * the view up again and uses onClick to close it once. Fonts opened just to draw the names are
 * collected in openedFonts_ and handed back on a switch or on destruction.
 */
#include "ui/LanguagesView.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/core/ResourcePackage.h"
#include "engine/core/World.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/Button.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIResources.h"
#include "game/EventListener.h"
#include "localization/LanguageData.h"
#include "localization/Localization.h"
#include "services/Logger.h"
#include "ui/CustomizeButton.h"
#include "ui/RegisterViewComponents.h"
#include "ui/UIManager.h"

namespace {

// Two columns of buttons, in table order, inside the content area (canvas units).
constexpr float kButtonWidth = 380, kButtonHeight = 140, kGapX = 40, kGapY = 30;

// Takes unsigned char because std::tolower is undefined for negative values, which plain char can
// hold for bytes above 127.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

void LanguagesView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("languageData", languageDataPath);
    v.Field("buttonTemplate", buttonTemplate);
    v.Field("Content", Content);
}

// Returns a chain name for Label::SetFont, or an empty string when there is no text engine,
// package path or loadable font. A missing package or entry also logs a warning, and the button is
// still built.
std::string LanguagesView::NameFont(const LanguageInfo& info) {
    if (info.RegularFont) return info.RegularFont.name;  // plain-file fonts, and the current language's
    engine::TextEngine* text = engine::ui::GetTextEngine();
    if (!text || info.bundlePath.empty()) return {};
    std::string error;
    auto package = engine::ResourcePackage::Open(info.bundlePath, error);
    // The package entry is looked up by the lowercased path, and the same string then names the
    // font and its chain.
    const std::string fontName = Lower(info.fontPath);
    auto bytes = package ? package->Entry(fontName) : std::nullopt;
    if (!bytes) {
        Orvex::Logger::Warning("picker: no font for " + info.Name + " (" + (package ? "not in its package" : error) + ")",
                               "[UI]");
        return {};
    }
    // The bytes are copied into a string, so what the font library receives does not point into
    // the package opened here.
    const engine::FontId id = text->Fonts().LoadBytes(fontName, std::string(*bytes));
    if (id == engine::kNoFont) return {};
    // Recorded before the chain is built, so this font is released with the others. The Latin font
    // is not recorded and so is not released by this view.
    openedFonts_.push_back(id);
    const engine::FontId latin = text->Fonts().Load("Fonts/NotoSans-Regular.ttf");
    // The language's own font comes first and the Latin one second, to supply characters the first
    // lacks.
    engine::ui::RegisterFontChain(fontName, "", text->CreateChain({id, latin}, info.textLanguage));
    return fontName;
}

void LanguagesView::OnLoaded() {
    UIView::OnLoaded();
    // The back key does nothing here: the close control is the way out.
    views::Handlers(*this).RegisterHandler("OnClose", [this] { OnClose(); });
    Localization* loc = Localization::Instance();
    if (!loc) return;
    // Data already set on the view is kept; otherwise an empty path falls back to the default
    // table.
    if (!languageData) languageData = LanguageData::Load(languageDataPath.empty() ? Localization::kLanguageDataPath
                                                                                  : languageDataPath);
    if (!buttonTemplate || !Content) {
        views::RequireRef(*this, "buttonTemplate", bool(buttonTemplate));
        views::RequireRef(*this, "Content", bool(Content));
        return;
    }
    int index = 0;
    for (const LanguageInfo& info : languageData->infos) {
        engine::Node* node = GetWorld().Instantiate(buttonTemplate.asset.get(), Content.Get());
        if (!node) continue;
        auto* button = node->GetComponent<CustomizeButton>();
        if (!button) {
            GetWorld().Destroy(node);
            continue;
        }
        button->statusIcon = {info.languageSprite, info.languageSprite};
        // OnButtonPressed passes this name to LoadLanguage, so it must stay info.Name; the native
        // name goes only on the label.
        node->SetName(info.Name);
        // The button's action holds a Ref and tests it when pressed, so it does nothing once the
        // view is gone.
        engine::Ref<LanguagesView> self(this);
        button->pressedAction = [self](CustomizeButton* b) {
            if (LanguagesView* v = self.Get()) v->OnButtonPressed(b);
        };
        if (auto* press = node->GetComponent<engine::ui::Button>()) {
            engine::Ref<CustomizeButton> ref(button);
            press->AddClickListener([ref] {
                if (CustomizeButton* b = ref.Get()) b->OnButtonPressed();
            });
        }
        const bool current = info.Name == loc->CurrentLanguage();
        // Marks the current language, and OnButtonPressed ignores buttons that are enabled in this
        // sense.
        button->SetEnable(current);
        if (auto* rect = node->GetComponent<engine::ui::RectTransform>()) {
            // Index 3 gives column 1, row 1, so the button sits at x = 420 and y = 170.
            const int column = index % 2, row = index / 2;
            rect->SetTopLeft({float(column) * (kButtonWidth + kGapX), float(row) * (kButtonHeight + kGapY)},
                             {kButtonWidth, kButtonHeight});
        }
        // The true argument lets the search include inactive children.
        if (auto* name = node->GetComponentInChildren<engine::ui::Label>(true)) {
            name->SetText(info.nativeName.empty() ? info.Name : info.nativeName);
            name->SetFont(NameFont(info));
        }
        buttons_.emplace_back(button);
        // Advances only for a button that was kept, so a skipped entry leaves no gap in the grid.
        ++index;
    }
}

void LanguagesView::OnButtonPressed(CustomizeButton* button) {
    Localization* loc = Localization::Instance();
    // onClick is set when a load finishes, not here, so another language can still be chosen while
    // the first is loading.
    if (onClick || !loc || !button || button->Enabled()) return;
    engine::Ref<LanguagesView> self(this);
    loc->LoadLanguage(button->GetNode()->Name(), false, [self] {
        LanguagesView* view = self.Get();
        // A second press before the first load finished has its own callback: the picker closes once.
        if (!view || view->onClick || !Localization::Instance()) return;
        view->onClick = true;
        // The list is emptied after the release so that OnDestroy does not release the same fonts
        // again.
        for (engine::FontId id : view->openedFonts_) Localization::Instance()->ReleaseFontWhenUnused(id);
        view->openedFonts_.clear();
        if (EventListener* hub = EventListener::Instance()) hub->DispatchLanguageChanged();
        // Taken before the pop because the callback may run after the view is gone; it captures
        // the world and not the view.
        engine::World* world = &view->GetWorld();
        if (UIManager* ui = UIManager::Instance())
            ui->PopView(UILayer::FOREGROUND, [world] { world->UnloadUnusedAssets(); });
    });
}

void LanguagesView::OnDestroy() {
    // The names' fonts go with the next release of unused assets (the current language's stays).
    if (Localization* loc = Localization::Instance())
        for (engine::FontId id : openedFonts_) loc->ReleaseFontWhenUnused(id);
    openedFonts_.clear();
    UIView::OnDestroy();
}
