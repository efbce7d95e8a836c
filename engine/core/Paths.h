// Where the game reads its packaged data and writes the player's data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::paths {

// The player's data folder (store, save file, logs). Created on set; default is the XDG data home.
void SetDataDir(const std::string& dir);
const std::string& DataDir();
// "$XDG_DATA_HOME/<app>" when that is an absolute path, else "~/.local/share/<app>".
std::string DefaultDataDir(std::string_view app);
// $HOME, or the user's home folder from the password database when HOME is unset or empty.
std::string HomeDir();
std::string InDataDir(std::string_view fileName);

// Asset roots are searched in order; the first one holding a file wins.
void SetAssetRoots(std::vector<std::string> roots);
const std::vector<std::string>& AssetRoots();
// The full path of a packaged file ("Levels/Level_1.json"), or nothing when no root has it.
// Paths that climb out of a root ("..") or are absolute are refused.
std::optional<std::string> FindAsset(std::string_view relativePath);
std::optional<std::string> ReadAssetText(std::string_view relativePath);

// Whole-file helpers; false / nothing on any error.
std::optional<std::string> ReadFile(const std::string& path);
// Writes through a temporary file and an atomic rename, so a crash never leaves half a file.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace engine::paths
