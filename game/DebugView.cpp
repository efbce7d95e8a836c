#include "game/DebugView.h"

#include <algorithm>
#include <cmath>

#include "engine/console/Console.h"
#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/HandlerTable.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/TextInput.h"
#include "game/GameManager.h"
#include "services/BasicEvent.h"
#include "ui/HUDView.h"
#include "ui/MetaController.h"
#include "ui/MoneyAnimation.h"
#include "ui/RegisterViewComponents.h"

using engine::console::LogBuffer;
using engine::console::LogEntry;
using engine::console::LogType;

namespace {
// A message's own "<color" or "</color" would recolour or end the entry's colour early (and a
// malformed one is reported by every layout, feeding the log): its '<' is shown as a look-alike.
void AppendMessage(std::string& out, const std::string& msg) {
    constexpr std::string_view kLookAlike = "\xE2\x80\xB9";  // U+2039
    const std::string_view m(msg);
    size_t from = 0;
    for (size_t lt = m.find('<'); lt != std::string_view::npos; lt = m.find('<', lt + 1)) {
        const std::string_view rest = m.substr(lt + 1);
        if (!rest.starts_with("color") && !rest.starts_with("/color")) continue;
        out.append(m.substr(from, lt - from));
        out.append(kLookAlike);
        from = lt + 1;
    }
    out.append(m.substr(from));
}

void AppendHex(std::string& out, engine::Color c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (float ch : {c.r, c.g, c.b}) {
        const int v = int(std::lround(std::clamp(ch, 0.0f, 1.0f) * 255.0f));
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
}
}  // namespace

void DebugView::Fields(engine::FieldVisitor& v) {
    UIView::Fields(v);
    v.Field("logText", logText);
    v.Field("lvName", lvName);
    v.Field("commandInput", commandInput);
    v.Field("consolePanel", consolePanel);
    v.Field("logScrollRect", logScrollRect);
}

void DebugView::Awake() {
    UIView::Awake();
    // Room for a full log of ordinary lines, so rebuilds do not grow it.
    stringBuilder.reserve(64 * 1024);
    auto& h = views::Handlers(*this);
    h.RegisterHandler("ToggleConsole", [this] { ToggleConsole(); });
    h.RegisterHandler("ToggleHUD", [this] { ToggleHUD(); });
    h.RegisterHandler("ResetGame", [this] { ResetGame(); });
    h.RegisterHandler("EnterCommand", [this] { EnterCommand(); });
    h.RegisterHandler("OnClose", [this] { OnClose(); });
}

void DebugView::OnLoaded() {
    showConsole = false;
    if (consolePanel) consolePanel->SetActive(false);
    UpdateLog();
    engine::Ref<DebugView> self(this);
    subscription_ = LogBuffer::Shared().Subscribe([self] {
        if (DebugView* v = self.Get()) v->UpdateLog();
    });
    if (lvName) lvName->SetText("");
    if (MetaController* meta = MetaController::Instance(); meta && meta->MoneyChangeEvent) {
        lastMoney_ = meta->Money();
        moneyEvent_ = meta->MoneyChangeEvent.Get();
        moneyToken_ = meta->MoneyChangeEvent->AddListener([self] {
            if (DebugView* v = self.Get()) v->OnMoneyChanged();
        });
    }
}

void DebugView::OnUnloaded() { Unsubscribe(); }

void DebugView::OnDestroy() {
    Unsubscribe();
    UIView::OnDestroy();
}

void DebugView::Unsubscribe() {
    if (subscription_) LogBuffer::Shared().Unsubscribe(subscription_);
    subscription_ = 0;
    if (auto* e = dynamic_cast<Orvex::BasicEvent*>(moneyEvent_.Get())) e->RemoveListener(moneyToken_);
    moneyEvent_.Reset();
    moneyToken_ = 0;
}

void DebugView::OnMoneyChanged() {
    MetaController* meta = MetaController::Instance();
    if (!meta) return;
    const int now = meta->Money();
    if (now > lastMoney_) FlyCoin();
    lastMoney_ = now;
}

void DebugView::FlyCoin() {
    auto tmpl = GetWorld().LoadTemplate(kFlyingCoinPath);
    engine::Node* coin = tmpl ? GetWorld().Instantiate(tmpl.get(), GetNode()) : nullptr;
    MoneyAnimation* fly = coin ? coin->GetComponent<MoneyAnimation>() : nullptr;
    if (!fly) return;
    // From the middle of the reference screen to the counter's coin, in the canvas's units.
    fly->FlyToPos({540, 960}, {672, 520});
}

void DebugView::Init(HUDView* hudView) { hud = hudView; }

void DebugView::UpdateLog() {
    stringBuilder.clear();
    GameManager* gm = GameManager::Instance();
    const engine::console::Console* terminal = gm ? gm->GetTerminal() : nullptr;
    // Without a console yet, the colours it would be created with.
    static const engine::console::Console defaults;
    const engine::console::Console& colours = terminal ? *terminal : defaults;
    LogBuffer::Shared().ForEach([&](const LogEntry& e) {
        stringBuilder += "<color=#";
        AppendHex(stringBuilder, colours.ColorFor(e.type));
        stringBuilder += '>';
        AppendMessage(stringBuilder, e.message);
        stringBuilder += "</color>\n";
    });
    if (logText) logText->SetText(stringBuilder);
    ForceScrollLogToBottom();
}

// The log's area sticks to its end: the bottom holds while the text grows a frame later and when
// the screen changes size.
void DebugView::ForceScrollLogToBottom() {
    if (engine::ui::ScrollArea* s = logScrollRect.Get()) s->SetNormalizedPosition(1);
}

void DebugView::LateUpdate() {
    // The log's content rectangle follows the laid-out text, so the scroll area knows its height.
    if (engine::ui::Label* l = logText.Get()) {
        auto* rt = l->GetNode()->GetComponent<engine::ui::RectTransform>();
        const engine::TextLayout* layout = l->CurrentLayout();
        const engine::ui::UIRect local = rt ? rt->LocalRect() : engine::ui::UIRect{};
        if (rt && layout && local.w > 0 && rt->ScreenRectPx().w > 0) {
            // Layout pixels back to canvas units.
            const float unitsPerPx = local.w / rt->ScreenRectPx().w;
            const float want = std::ceil(layout->size.y * unitsPerPx) + 24;
            if (std::abs(rt->sizeDelta.y - want) > 1 && rt->anchorMin.y == rt->anchorMax.y) rt->sizeDelta.y = want;
        }
    }
}

void DebugView::ToggleConsole() {
    showConsole = !showConsole;
    if (consolePanel) consolePanel->SetActive(showConsole);
    if (showConsole) ForceScrollLogToBottom();
}

void DebugView::ToggleHUD() {
    if (HUDView* h = hud.Get()) h->ToggleVisibility();
}

void DebugView::ResetGame() {
    if (GameManager* gm = GameManager::Instance()) gm->ResetGame();
}

void DebugView::EnterCommand() {
    engine::ui::TextInput* input = commandInput.Get();
    GameManager* gm = GameManager::Instance();
    engine::console::Console* terminal = gm ? gm->GetTerminal() : nullptr;
    if (!input || !terminal) return;
    const std::string line = input->Text();
    // Cleared first: the command may close this view.
    input->SetText("");
    terminal->RunCommandLine(line);
}
