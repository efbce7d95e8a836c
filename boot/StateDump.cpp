/*
 * Gathers the running level and the drawn UI into one JSON object and puts it on disk.
 * WriteStateDump starts from the level's own dump, adds the result of UiState under "ui", and
 * renames a finished temporary file into place. UiState takes view names from the manager's layers
 * but buttons and labels from VisitUi, which lays the canvases out first, so making a dump also
 * refreshes the layout.
 */
#include "boot/StateDump.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "boot/UiQuery.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "gameplay/Level.h"
#include "ui/UIManager.h"

namespace boot {

namespace {

using nlohmann::json;

// Keeps a tenth of a pixel: 12.34 is scaled to 123.4, rounded to 123 and divided back to 12.3.
json Rect(const engine::ScreenRect& r) {
    auto round = [](float v) { return std::round(v * 10.0f) / 10.0f; };
    return json::array({round(r.x), round(r.y), round(r.w), round(r.h)});
}

// These names become object keys in the dump; two layers without a case here would share "?" and
// the later would replace the earlier.
const char* LayerName(UILayer l) {
    switch (l) {
        case UILayer::BACKGROUND: return "BACKGROUND";
        case UILayer::FOREGROUND: return "FOREGROUND";
        case UILayer::OVERLAY: return "OVERLAY";
        default: return "?";
    }
}

}  // namespace

nlohmann::json UiState(engine::World& world) {
    json ui = json::object();
    json views = json::object();
    // Without a manager "views" stays an empty object; with one, each layer gets an array even
    // when it holds no view.
    if (UIManager* manager = UIManager::Instance())
        for (int l = 0; l < int(UILayer::COUNT); ++l) {
            json names = json::array();
            for (const auto& ref : manager->Views(UILayer(l)))
                if (const UIView* v = ref.Get()) names.push_back(v->GetNode()->Name());
            views[LayerName(UILayer(l))] = std::move(names);
        }
    ui["views"] = std::move(views);

    // Every drawn canvas, adverts and banner included: whatever a player can see and press.
    json buttons = json::array(), labels = json::array();
    VisitUi(
        world,
        [&](const ButtonOnScreen& b) {
            buttons.push_back({{"name", b.button->GetNode()->Name()},
                               {"view", b.view},
                               {"rect", Rect(b.rect)},
                               {"takesInput", b.takesInput}});
        },
        [&](const LabelOnScreen& l) {
            labels.push_back({{"name", l.label->GetNode()->Name()},
                              {"view", l.view},
                              {"text", l.label->Text()},
                              {"rect", Rect(l.rect)},
                              {"ink", Rect(l.label->InkBox())}});
        });
    ui["buttons"] = std::move(buttons);
    ui["labels"] = std::move(labels);
    const engine::Vec2 screen = world.GetInput().ScreenSize();
    ui["screen"] = json::array({screen.x, screen.y});
    return ui;
}

bool WriteStateDump(engine::World& world, const std::string& path) {
    json state = json::object();
    if (const Plumdrop::Level* level = Plumdrop::Level::FromHost()) {
        // Parsed and re-written so a broken dump is caught here rather than by whoever reads it.
        state = json::parse(level->DumpState(), nullptr, false);
        // With exceptions turned off, malformed text comes back as a discarded value instead of a
        // throw. Other JSON kinds are refused too, because "ui" can only be added to an object.
        if (state.is_discarded() || !state.is_object()) {
            engine::log::Error("[StateDump]", "the level's state is not valid JSON");
            return false;
        }
    } else {
        // Not a failure: the state stays an empty object and the file is still written.
        engine::log::Warning("[StateDump]", "no board is running; " + path + " holds only the UI");
    }
    state["ui"] = UiState(world);
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << state.dump() << '\n';
        if (!out) {
            engine::log::Error("[StateDump]", "cannot write " + tmp);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);  // readers never see half a file
    if (ec) {
        engine::log::Error("[StateDump]", "cannot move " + tmp + " to " + path + ": " + ec.message());
        // The error's text is already logged, so ec can be reused and a failed removal is ignored.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace boot
