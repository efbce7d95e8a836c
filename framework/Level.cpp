/*
 * Gives levels their default behaviour and splits level text into tokens. Pause, resume, win and
 * lose calls are passed to the host stored by Init and do nothing there without one.
 */
#include "framework/Level.h"

#include <cctype>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "game/Game.h"

namespace Base {

void Level::Fields(engine::FieldVisitor& v) { v.Field("data", data); }

void Level::Init(Game* host) { game = host; }

engine::Vec2 Level::GetTutorialScreenPosition(const std::string&) { return {0, 0}; }

void Level::RunTutorialCommand(const std::string&, const std::vector<std::string>&, int&) {}

void Level::PauseGame() {
    if (game) game->PauseGame();
}

void Level::ResumeGame() {
    if (game) game->ResumeGame();
}

void Level::SetWin() {
    // Runs before the host is told and even without a host, so a derived level's cleanup comes
    // first.
    Cleanup();
    if (game) game->SetWin();
}

void Level::SetLose() {
    Cleanup();
    if (game) game->SetLose();
}

bool Level::IsRunning() const { return game && game->IsRunning(); }

void TokenizeLevelData(std::string_view text, std::vector<std::string>& tokens) {
    size_t pos = 0;
    while (pos <= text.size()) {
        // A line ends at LF, CR or CR LF.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;

        // Only "//" at the very start counts: "a // b" gives the tokens "a", "//" and "b", and an
        // indented "//" line is tokenised too.
        if (line.empty() || line.starts_with("//")) continue;
        std::string current;
        for (char ch : line) {
            if (std::isspace(static_cast<unsigned char>(ch))) {
                if (!current.empty()) tokens.push_back(std::move(current));
                // A moved-from string has no specified content, so it is emptied before the next
                // token.
                current.clear();
            } else {
                current.push_back(ch);
            }
        }
        if (!current.empty()) tokens.push_back(std::move(current));
    }
}

}  // namespace Base
