#include "boot/StateDump.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "gameplay/Level.h"

namespace boot {

bool WriteStateDump(engine::World& world, const std::string& path) {
    (void)world;  // the board is reached through the host, which lives in this world
    const Plumdrop::Level* level = Plumdrop::Level::FromHost();
    if (!level) {
        engine::log::Warning("[StateDump]", "no board is running; nothing written to " + path);
        return false;
    }
    // Parsed and re-written so a broken dump is caught here rather than by whoever reads it.
    nlohmann::json state = nlohmann::json::parse(level->DumpState(), nullptr, false);
    if (state.is_discarded()) {
        engine::log::Error("[StateDump]", "the level's state is not valid JSON");
        return false;
    }
    const std::string tmp = path + ".tmp";
    {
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
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace boot
