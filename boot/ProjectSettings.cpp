#include "boot/ProjectSettings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"

namespace boot {

void ApplyProjectSettings(engine::World& world) {
    using nlohmann::json;
    auto text = engine::paths::ReadAssetText("ProjectSettings.json");
    if (!text) {
        engine::log::Error("[Settings]", "ProjectSettings.json is missing; no scenes can be loaded");
        return;
    }
    json j = json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        engine::log::Error("[Settings]", "ProjectSettings.json is not a JSON object; defaults kept");
        return;
    }
    if (auto s = j.find("scenes"); s != j.end() && s->is_array()) {
        std::vector<std::string> list;
        for (auto& e : *s)
            if (e.is_string()) list.push_back(e.get<std::string>());
        world.SetBuildList(std::move(list));
    } else {
        engine::log::Error("[Settings]", "ProjectSettings.json has no scene list");
    }
    if (auto l = j.find("layers"); l != j.end() && l->is_object())
        for (auto& [name, v] : l->items()) {
            if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32)
                world.SetLayerName(v.get<int>(), name);
            else
                engine::log::Warning("[Settings]", "layer '" + name + "' needs a number 0..31; skipped");
        }
    if (auto f = j.find("targetFrameRate"); f != j.end() && f->is_number_integer() && f->get<int>() > 0)
        world.GetTime().targetFrameRate = f->get<int>();
}

}  // namespace boot
