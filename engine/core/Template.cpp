/*
 * Parses text into a read-only template, or logs the path and returns null if it is not a JSON
 * object. Keys inside the object are not checked here.
 */
#include "engine/core/Template.h"

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<const Template> Template::Parse(std::string path, const std::string& text) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        log::Error("[Template]", path + ": not valid JSON; treated as missing");
        return nullptr;
    }
    if (!root.is_object()) {
        log::Error("[Template]", path + ": a template must be a JSON object; treated as missing");
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<const Template>(new Template(std::move(path), std::move(root)));
}

}  // namespace engine
