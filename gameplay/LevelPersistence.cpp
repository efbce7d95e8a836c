// The saved board in the key-value store, the packaged starting boards, and the design-time tools.
#include <filesystem>
#include <fstream>

#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "gameplay/Level.h"
#include "services/Logger.h"
#include "storage/OfflineData.h"

namespace Plumdrop {

namespace {
constexpr std::string_view kTag = "[Board]";

// Tries the path with .json, then .txt, then bare, and returns the first that can be read. With
// none, the result is empty and callers build no blocks.
std::string ReadPackagedBoard(int lid) {
    const std::string path = Level::PackagedBoardPath(lid);
    for (const char* ext : {".json", ".txt", ""})
        if (auto text = engine::paths::ReadAssetText(path + ext)) return *text;
    Orvex::Logger::Warning("no packaged board " + path + "; the board starts empty", kTag);
    return {};
}

void RemoveAllChildren(engine::World& world, engine::Node* parent) {
    if (!parent) return;
    // Works on a copy of the list, so destroying a child cannot disturb the loop.
    const std::vector<engine::Node*> children = parent->Children();
    for (engine::Node* child : children) world.Destroy(child);
}
}  // namespace

std::string Level::PackagedBoardPath(int lid) {
    return lid == 0 ? std::string("Levels/Level") : "Levels/Level_" + std::to_string(lid);
}

std::string Level::OfflineLevelData() const { return Orvex::OfflineData::GetString(OFFLINE_LEVEL_SAVE, ""); }

void Level::SetOfflineLevelData(const std::string& text) { Orvex::OfflineData::SetString(OFFLINE_LEVEL_SAVE, text); }

void Level::OnClearData() { SetOfflineLevelData(""); }

// Builds the record to be saved, but also tidies blockList: dead references are dropped, and an
// empty list is refilled from the blocks under the container. The score is the current one, and
// lvID is only stored in the record.
LevelData Level::GetLevelData(int lvID) {
    LevelData loaded;
    loaded.levelID = lvID;
    loaded.score = _score;
    std::erase_if(blockList, [](const engine::Ref<Block>& r) { return !r; });
    if (blockList.empty() && blockContainer) {
        std::vector<Block*> found;
        blockContainer->GetComponentsInChildren(found);
        for (Block* b : found) blockList.push_back(engine::Ref<Block>(b));
    }
    loaded.listsBlocks.reserve(blockList.size());
    // Left out only in AIM. In WAIT, activeBlock may still refer to the block just launched, which
    // belongs to the board and is saved.
    const Block* aimed = state == State::AIM ? activeBlock.Get() : nullptr;  // it is spawned anew on load
    for (const auto& ref : blockList) {
        const Block* b = ref.Get();
        if (!b || b == aimed || b->GetValue() < 0) continue;
        BlockData record = b->GetBlockData();
        if (!HasLeftBoard(record.pos)) loaded.listsBlocks.push_back(record);
    }
    return loaded;
}

bool Level::HasLeftBoard(engine::Vec3 pos) const {
    const float launchY = blockStartPoint ? blockStartPoint->Position().y : 0.0f;
    // With a launch height of 0, a block at y = -5 still counts as on the board and one at -5.1
    // does not. The test is negated because every comparison with NaN is false.
    return !(pos.y >= launchY - kLeftBoardDepth);  // NaN counts as gone
}

void Level::OnSaveCurrentStatus() {
    if (isWin) return;  // quitting at the end view restores the board as it was before the loss
    SetOfflineLevelData(board::ToJson(GetLevelData(0)));
}

bool Level::SaveIfQuiet() {
    if (isWin || state != State::AIM || !IsRunning()) return false;
    // During a restore blockList may be only partly filled, and saving it would replace the stored
    // board with a fragment.
    if (restore_ && !restore_->done) return false;
    const Block* aimed = activeBlock.Get();
    for (const auto& ref : blockList) {
        const Block* b = ref.Get();
        if (!b || b == aimed) continue;
        if (b->GetState() != Block::State::FREE || !b->IsStay()) return false;
    }
    OnSaveCurrentStatus();
    return true;
}

void Level::OnApplicationPause(bool paused) {
    if (paused && SaveIfQuiet()) Orvex::Logger::Info("board saved on pause", kTag);
}

// Starts a restore with a random packaged board, 1 to TotalLevel, as the fallback.
// LoadLevelDataOffline uses that number only when there is no usable stored board.
void Level::OnLoadLastStatus() {
    blockList.clear();
    // An unfinished restore is stopped first, otherwise both would add their blocks to the same
    // list.
    if (restore_ && !restore_->done) StopRoutine(restore_);
    restore_ = StartRoutine(LoadLevelDataOffline(engine::Random::Global().Range(1, TotalLevel + 1)));
}

void Level::OnLoadLevel(int lv) { restore_ = StartRoutine(LoadLevelDataOffline(lv)); }

// Creates one block under the container from a record and appends it to blockList. Returns null,
// with nothing left behind, when the template yields no node or no Block. Callers check that
// blockTemplate is set before coming here.
Block* Level::MakeBoardBlock(const BlockData& record, bool registerItem) {
    engine::Node* node = GetWorld().Instantiate(blockTemplate.asset.get(), blockContainer.Get());
    if (!node) return nullptr;
    Block* b = node->GetComponent<Block>();
    if (!b) {
        Orvex::Logger::Warning("the block template carries no block; record skipped", kTag);
        GetWorld().Destroy(node);
        return nullptr;
    }
    // Registration comes before the data is applied. OnLoadLevelDirecty passes false, so its
    // blocks are never added as level items.
    if (registerItem) AddItem(b);
    b->SetBlockData(record);
    blockList.push_back(engine::Ref<Block>(b));
    return b;
}

// Restores a board over several frames: the text is read and parsed at once, the old blocks go at
// the end of the frame, the new ones are made a frame later, and the score and HUD follow a frame
// after that. Until restore_ reports done, the board must be taken as incomplete.
engine::Routine Level::LoadLevelDataOffline(int lid) {
    std::string text = OfflineLevelData();
    std::string source = "saved board";
    std::optional<LevelData> loaded;
    if (!text.empty()) {
        loaded = board::FromJson(text, source);
        if (!loaded) text.clear();  // a damaged save counts as none
    }
    if (text.empty()) {
        source = PackagedBoardPath(lid);
        text = ReadPackagedBoard(lid);
        if (!text.empty()) loaded = board::FromJson(text, source);
    }
    // Parsing is finished by now, so the frames below only replace the blocks.
    co_await engine::WaitForEndOfFrame{};

    RemoveAllChildren(GetWorld(), blockContainer.Get());
    // With neither a usable save nor a packaged board, the container stays empty and nothing below
    // runs.
    if (!loaded) co_return;
    co_await engine::NextFrame{};

    // Not part of the restored score but recomputed from the blocks actually made: levels 2, 5 and
    // 3 give 5. Blocks left out as fallen do not count.
    maxLevel = 0;
    if (blockTemplate) {
        int fallen = 0;
        for (const BlockData& record : loaded->listsBlocks) {
            // Saves of older builds may hold blocks that had already fallen off the board.
            if (HasLeftBoard(record.pos)) {
                ++fallen;
                continue;
            }
            if (MakeBoardBlock(record, true)) maxLevel = std::max(maxLevel, record.level);
        }
        if (fallen > 0)
            Orvex::Logger::Warning(source + ": " + std::to_string(fallen) + " block(s) below the board left out", kTag);
    } else if (!loaded->listsBlocks.empty()) {
        Orvex::Logger::Error("no block template; the board's blocks are not restored", kTag);
    }
    co_await engine::NextFrame{};

    _score = loaded->score;
    Orvex::Logger::Info(source + " restored: " + std::to_string(blockList.size()) + " blocks, score " +
                            std::to_string(_score),
                        kTag);
    if (LevelHud* h = Hud()) {
        h->ShowScore(_score);
        // The HUD's window starts DetalSmallID below the best level: with a best level of 7 and an
        // offset of 3, the smallest id is 4.
        h->SetSmallerID(maxLevel - h->DetalSmallID());
        h->OnSetProggressImage();
    }
}

// Writes the current board as a packaged board file, with the same naming as PackagedBoardPath: 0
// gives Level.txt and 3 gives Level_3.txt.
void Level::SaveLevelDataToJson(int _lid) {
    const std::string name = _lid == 0 ? std::string("Level") : "Level_" + std::to_string(_lid);
    const std::string path = std::string(LEVELPATH) + name + ".txt";
    const std::string text = board::ToJson(GetLevelData(_lid));
    // The results of creating the folder and removing the old file are ignored, since a real
    // problem shows up in the stream check after writing.
    std::error_code ec;
    std::filesystem::create_directories(LEVELPATH, ec);
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) Orvex::Logger::Error("could not write " + path, kTag);
}

void Level::LevelDesignClearAll() { RemoveAllChildren(GetWorld(), blockContainer.Get()); }

// Replaces the board in one go, without waiting for frames. The container is cleared even when the
// packaged board cannot be read or parsed, and the stored board, score and best level are left
// alone.
void Level::OnLoadLevelDirecty(int lid) {
    const std::string text = ReadPackagedBoard(lid);
    LevelDesignClearAll();
    if (text.empty() || !blockTemplate) return;
    auto loaded = board::FromJson(text, PackagedBoardPath(lid));
    if (!loaded) return;
    for (const BlockData& record : loaded->listsBlocks) MakeBoardBlock(record, false);
}

// The same replacement spread over frames, with the blocks registered as level items. Unlike
// LoadLevelDataOffline it ignores the stored board and does not touch the score, maxLevel or HUD.
engine::Routine Level::LoadLevelData(int lid) {
    co_await engine::WaitForEndOfFrame{};
    const std::string text = ReadPackagedBoard(lid);
    co_await engine::WaitForEndOfFrame{};
    LevelDesignClearAll();
    if (text.empty()) co_return;
    auto loaded = board::FromJson(text, PackagedBoardPath(lid));
    if (!loaded) co_return;
    co_await engine::NextFrame{};
    if (blockTemplate)
        for (const BlockData& record : loaded->listsBlocks) MakeBoardBlock(record, true);
    co_await engine::NextFrame{};
}

}  // namespace Plumdrop
