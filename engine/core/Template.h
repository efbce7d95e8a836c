// Object templates: a stored node tree with components and designer values, instantiated by path.
//
// File form (assets/<path>.json):
//   { "name": "Block", "layer": "Block", "active": true, "id": "root",
//     "position": [0,0,0], "rotation": [0,0,0] (Euler degrees) or [x,y,z,w], "scale": [1,1,1],
//     "components": [ { "type": "Rigidbody", "enabled": true, "mass": 1.0, "target": "#other" } ],
//     "children": [ ... ],
//     "template": "Other/Path" }   // this node is an instance of another template; own keys override
// A field that refers to an object of the same file gives its id ("#other"); a template field
// gives a resource path.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Template {
public:
    // Parses the text; nothing (and a log line) when it is not a valid template.
    static std::shared_ptr<const Template> Parse(std::string path, const std::string& text);

    const std::string& Path() const { return path_; }
    const nlohmann::json& Root() const { return root_; }

private:
    Template(std::string path, nlohmann::json root) : path_(std::move(path)), root_(std::move(root)) {}
    std::string path_;
    nlohmann::json root_;
};

}  // namespace engine
