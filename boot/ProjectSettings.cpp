/*
 * Reads ProjectSettings.json twice for two separate uses: ApplyProjectSettings pushes its entries
 * into the world and the physics settings, and ProjectBackgroundColor returns one color without
 * needing a world. Each entry is checked on its own, so a bad one does not stop those after it.
 */
#include "boot/ProjectSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace boot {

void ApplyProjectSettings(engine::World& world) {
    using nlohmann::json;
    auto text = engine::paths::ReadAssetText("ProjectSettings.json");
    if (!text) {
        engine::log::Error("[Settings]", "ProjectSettings.json is missing; no scenes can be loaded");
        return;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object
    // and so is caught by the next test.
    json j = json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        engine::log::Error("[Settings]", "ProjectSettings.json is not a JSON object; defaults kept");
        return;
    }
    if (auto s = j.find("scenes"); s != j.end() && s->is_array()) {
        std::vector<std::string> list;
        // The list keeps the order of the file; entries that are not strings are dropped, which
        // moves later scenes up by one.
        for (auto& e : *s)
            if (e.is_string()) list.push_back(e.get<std::string>());
        world.SetBuildList(std::move(list));
    } else {
        engine::log::Error("[Settings]", "ProjectSettings.json has no scene list");
    }
    if (auto l = j.find("layers"); l != j.end() && l->is_object())
        for (auto& [name, v] : l->items()) {
            // The type is tested before get, which throws on a value of the wrong kind. Layers 0
            // and 31 are accepted, 32 is not.
            if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() < 32)
                world.SetLayerName(v.get<int>(), name);
            else
                engine::log::Warning("[Settings]", "layer '" + name + "' needs a number 0..31; skipped");
        }
    if (auto d = j.find("physicsSleepDelay"); d != j.end()) {
        if (d->is_number()) engine::PhysicsWorld::SetSleepDelay(d->get<float>());
        else engine::log::Warning("[Settings]", "physicsSleepDelay needs a number of seconds; default kept");
    }
    // An absent entry resets the value explicitly, unlike the sleep delay above, which is then
    // left as it was.
    if (auto r = j.find("physicsPenetrationRecovery"); r == j.end()) {
        engine::PhysicsWorld::ResetPenetrationRecovery();
    } else if (r->is_number()) {
        engine::PhysicsWorld::SetPenetrationRecovery(r->get<float>());
    } else {
        engine::log::Warning("[Settings]", "physicsPenetrationRecovery needs a number from 0 to 1; default kept");
    }
    if (auto f = j.find("targetFrameRate"); f != j.end() && f->is_number_integer() && f->get<int>() > 0)
        world.GetTime().targetFrameRate = f->get<int>();
}

std::optional<engine::Color> ProjectBackgroundColor() {
    auto text = engine::paths::ReadAssetText("ProjectSettings.json");
    if (!text) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    // The key must be known to exist before the lookup below, because operator[] on a const object
    // does not insert a missing one.
    if (!j.is_object() || !j.contains("backgroundColor")) return std::nullopt;
    const nlohmann::json& c = j["backgroundColor"];
    if (!c.is_array() || c.size() != 3 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number()) {
        engine::log::Warning("[Settings]", "backgroundColor needs [r, g, b] from 0 to 1; default kept");
        return std::nullopt;
    }
    // Out-of-range channels are clamped, not refused: [1.5, 0.5, -1] becomes (1, 0.5, 0), with
    // alpha fixed at 1.
    auto channel = [&](int i) { return std::clamp(c[i].get<float>(), 0.0f, 1.0f); };
    return engine::Color{channel(0), channel(1), channel(2), 1};
}

}  // namespace boot
