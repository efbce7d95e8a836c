// The game manager's debug mode: the tester's console and its commands.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "gameplay/Level.h"
#include "services/GameApplication.h"
#include "services/Logger.h"
#include "ui/HUDView.h"
#include "ui/MetaController.h"
#include "ui/UIManager.h"

using engine::console::Args;
using engine::console::CommandError;
using engine::console::LogType;

namespace {
constexpr std::string_view kTag = "[Debug]";

// Gives null both when no UI manager exists and when no HUD is active on the foreground layer, so
// callers test one pointer for both cases.
HUDView* ActiveHud() {
    UIManager* ui = UIManager::Instance();
    return ui ? ui->GetActiveView<HUDView>(UILayer::FOREGROUND) : nullptr;
}

// Command output goes through here. With no terminal the text is dropped and the command still
// takes effect.
void Shell(GameManager& gm, const std::string& text) {
    if (engine::console::Console* c = gm.GetTerminal()) c->Log(LogType::ShellMessage, text);
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
}  // namespace

engine::console::Console* GameManager::GetTerminal() const { return terminal.Get(); }

// The flag is tested and set first, so a second call adds neither another console nor another set
// of commands. Clearing the test episode name makes IsAtTestEpisode false and GetEpisodeIndex 0
// from here on.
void GameManager::EnableDebugMode() {
    if (isDebugMode) return;
    isDebugMode = true;
    if (Orvex::GameApplication* app = Orvex::GameApplication::Instance()) app->TurnOffAds();
    testEpisodeName.clear();

    // The terminal's node is created under the manager's own node, and the reference kept here is
    // what GetTerminal hands to the commands for their output.
    engine::Node* node = GetWorld().CreateNode("Terminal", GetNode());
    terminal = node->AddComponent<engine::console::Console>();

    auto& registry = engine::console::CommandRegistry::Shared();
    using H = engine::console::CommandHandler;
    // min and max are the argument counts the console accepts, which lets the handlers index their
    // arguments without checking the size. A refused name only logs a warning, and the remaining
    // commands are still added.
    auto add = [&](const char* name, H handler, int min, int max, const char* help,
                   std::string hint = "") {
        if (!registry.Register({name, std::move(handler), min, max, help, std::move(hint)}))
            Orvex::Logger::Warning(std::string("console command '") + name + "' was already registered", kTag);
    };
    engine::Ref<GameManager> self(this);
    // Handlers reach the manager through a reference: the registry outlives scenes.
    auto with = [self](auto fn) {
        // Turns a function taking the manager and the arguments into a plain handler. The
        // reference is resolved on each run, not at registration, so a destroyed manager gives the
        // tester an error instead of a dangling pointer.
        return [self, fn](const Args& a) {
            GameManager* gm = self.Get();
            if (!gm) throw CommandError("the game manager is gone");
            fn(*gm, a);
        };
    };
    // One or two arguments are accepted, but GoToEpisode reads only the first.
    add("goto", with([](GameManager& g, const Args& a) { g.GoToEpisode(a); }), 1, 2, "Go to episode",
        "<board 1-" + std::to_string(Plumdrop::Level::TotalLevel) + "> [unused]");
    add("next", with([](GameManager& g, const Args&) { g.ForceNextEpisode(); }), 0, 0, "Go to next episode");
    add("prev", with([](GameManager& g, const Args&) { g.ForcePrevEpisode(); }), 0, 0, "Go to previous episode");
    add("reset", with([](GameManager& g, const Args&) { g.ResetGame(); }), 0, 0, "Reset game");
    add("clear_save", with([](GameManager& g, const Args&) { g.ClearSave(); }), 0, 0, "Clear save");
    add("whoami", with([](GameManager& g, const Args&) { g.WhoAmI(); }), 0, 0, "Get current episode's name");
    add("set_res", with([](GameManager& g, const Args& a) { g.SetResolution(a); }), 2, 2, "Set resolution",
        "<width> <height>");
    add("reset_res", with([](GameManager& g, const Args&) { g.ResetResolution(); }), 0, 0, "Reset resolution");
    add("hide_hud", with([](GameManager& g, const Args&) { g.HideHUD(); }), 0, 0, "Hide HUD");
    add("show_hud", with([](GameManager& g, const Args&) { g.ShowHUD(); }), 0, 0, "Show HUD");
    add("money", with([](GameManager& g, const Args&) { g.PrintMoney(); }), 0, 0, "Show the coin balance");
    add("add_money", with([](GameManager& g, const Args& a) { g.AddMoney(a); }), 1, 1, "Add coins (negative takes)",
        "<amount>");

    Orvex::Logger::Important("debug mode armed", kTag);
    EnableDebugButton();
}

void GameManager::EnableDebugButton() {
    if (HUDView* hud = ActiveHud()) hud->ShowDebugButton();
}

void GameManager::EnableHUD(bool value) {
    if (HUDView* hud = ActiveHud()) hud->EnableHUD(value);
}

// ---------------------------------------------------------------- episodes: the packaged boards

void GameManager::LoadDebugBoard(int board) {
    // The level is looked up before debugBoard_ changes, so a command given while no board runs
    // leaves the number that next and prev count from untouched.
    Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (!level) throw CommandError("no board is running");
    debugBoard_ = board;
    level->OnRestartGameWithBoard(board);
    Shell(*this, "board " + std::to_string(board) + " of " + std::to_string(Plumdrop::Level::TotalLevel));
}

// Boards are numbered from 1, and the range is checked before LoadDebugBoard, so a refused number
// changes nothing.
void GameManager::GoToEpisode(const Args& args) {
    const int n = engine::console::ArgInt(args, 0);
    if (n < 1 || n > Plumdrop::Level::TotalLevel)
        throw CommandError("board " + std::to_string(n) + " does not exist (1 to " +
                           std::to_string(Plumdrop::Level::TotalLevel) + ")");
    LoadDebugBoard(n);
}

// Wraps from the last board to 1. Before any debug load debugBoard_ is 0, so the first use loads
// board 1.
void GameManager::ForceNextEpisode() { LoadDebugBoard(debugBoard_ >= Plumdrop::Level::TotalLevel ? 1 : debugBoard_ + 1); }

// Wraps the other way: both 0 (nothing loaded yet) and 1 lead to the last board.
void GameManager::ForcePrevEpisode() { LoadDebugBoard(debugBoard_ <= 1 ? Plumdrop::Level::TotalLevel : debugBoard_ - 1); }

void GameManager::WhoAmI() { Shell(*this, GetLevelName()); }

// ---------------------------------------------------------------- resolution

void GameManager::ApplyResolution(int width, int height) {
    // Throws when the screen refuses the size, so the success message that callers print after
    // this is not reached.
    if (!engine::screen::SetResolution(GetWorld().GetInput(), width, height, true))
        throw CommandError("the screen refused " + std::to_string(width) + "x" + std::to_string(height));
}

// The two arguments are used only as a ratio, not as pixels. The new size is the largest with that
// ratio that fits inside the original one. From 1080x1920 (ratio 0.5625), "1 1" is wider, so the
// width stays and the result is 1080x1080; "9 21" (0.4286) is narrower, so the height stays and
// the width becomes 823.
void GameManager::SetResolution(const Args& args) {
    const float w = engine::console::ArgFloat(args, 0), h = engine::console::ArgFloat(args, 1);
    const float ratio = w / h;
    // A zero, negative or infinite ratio gives no sensible size: refused before anything changes.
    if (!std::isfinite(ratio) || ratio <= 0)
        throw CommandError("the ratio " + args[0] + "/" + args[1] + " is not a positive finite number");
    const engine::Vec2 screenSize = GetWorld().GetInput().ScreenSize();
    const int curW = int(std::lround(screenSize.x)), curH = int(std::lround(screenSize.y));
    // A negative originalScreenRatio means no original is recorded yet, so the current size serves
    // as the original. Later calls measure from the recorded one, which keeps repeated commands
    // from shrinking the picture step by step.
    const float origRatio = originalScreenRatio < 0 ? float(curW) / float(curH) : originalScreenRatio;
    const int origW = originalScreenRatio < 0 ? curW : originalScreenWidth;
    const int origH = originalScreenRatio < 0 ? curH : originalScreenHeight;

    // The tolerance is relative, because equal shapes can differ in the last float digits: on a
    // 1080x1920 screen "9 16" counts as the original ratio.
    const bool same = std::abs(ratio - origRatio) < 1e-6f * std::abs(origRatio);
    int newW = origW, newH = origH;
    if (!same) {
        const double wd = ratio < origRatio ? double(origH) * ratio : double(origW);
        const double hd = ratio < origRatio ? double(origH) : double(origW) / ratio;
        // The lower limit of 0.5 makes each side round to at least one pixel; the upper one caps a
        // side at 16384.
        if (wd < 0.5 || hd < 0.5 || wd > 16384 || hd > 16384)
            throw CommandError("the ratio " + args[0] + "/" + args[1] + " gives no usable size");
        newW = int(std::lround(wd));
        newH = int(std::lround(hd));
    }

    // Recorded only after the checks above, so a refused ratio does not make ResetResolution
    // believe there is something to restore.
    if (originalScreenRatio < 0) {
        originalScreenWidth = origW;
        originalScreenHeight = origH;
        originalScreenRatio = origRatio;
    }
    if (!same) {
        debugScreenRatio = ratio;
        ApplyResolution(newW, newH);
        Shell(*this, "resolution " + SizeText(newW, newH));
    } else if (debugScreenRatio > 0) {
        // A positive debugScreenRatio marks a changed size in use. Asking for the original ratio
        // then restores the recorded width and height exactly, without recomputing them.
        debugScreenRatio = -1;
        ApplyResolution(originalScreenWidth, originalScreenHeight);
        Shell(*this, "resolution " + SizeText(originalScreenWidth, originalScreenHeight));
    } else {
        Shell(*this, "resolution " + SizeText(origW, origH) + " unchanged: the screen already has that ratio");
    }
}

void GameManager::ResetResolution() {
    // The recorded original is kept after a reset, so a later set_res still measures from it and a
    // repeated reset just applies it again.
    if (originalScreenRatio < 0) {
        Shell(*this, "resolution unchanged: set_res has not changed it");
        return;
    }
    debugScreenRatio = -1;
    ApplyResolution(originalScreenWidth, originalScreenHeight);
    Shell(*this, "resolution " + SizeText(originalScreenWidth, originalScreenHeight) + " restored");
}

// ---------------------------------------------------------------- money

void GameManager::PrintMoney() {
    MetaController* meta = MetaController::Instance();
    if (!meta) throw CommandError("no meta controller in this scene");
    Shell(*this, "money: " + std::to_string(meta->Money()));
}

void GameManager::AddMoney(const Args& args) {
    MetaController* meta = MetaController::Instance();
    if (!meta) throw CommandError("no meta controller in this scene");
    // The sum is made in 64 bits so that a large amount cannot overflow, then clamped to
    // 0..INT_MAX. A balance of 50 with -80 ends at 0.
    const long long sum = (long long)meta->Money() + engine::console::ArgInt(args, 0);
    meta->SetMoney(int(std::clamp<long long>(sum, 0, INT_MAX)));
    // Reads the balance back from the controller, so the tester sees what it holds and not the
    // computed sum.
    Shell(*this, "money: " + std::to_string(meta->Money()));
}
