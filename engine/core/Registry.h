// Component types by name, so templates and scenes can create them from data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& Instance();

    template <class T>
    void Add(const char* name) {
        Add(name, [] { return std::unique_ptr<Component>(new T()); });
    }
    void Add(const char* name, Factory factory);
    bool Has(std::string_view name) const;
    // Nothing when the name is unknown.
    std::unique_ptr<Component> Create(std::string_view name) const;

private:
    struct Entry {
        const char* name;
        Factory factory;
    };
    std::unordered_map<std::string, Entry> types_;
};

}  // namespace engine
