/*
 * Keeps a shared table from type names to factories; adding a name again replaces its entry.
 */
#include "engine/core/Registry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(const char* name, Factory factory) {
    // The key is a copy, but Entry holds the caller's pointer, so the name must outlive the table.
    types_[name] = Entry{name, std::move(factory)};
}

bool ComponentRegistry::Has(std::string_view name) const { return types_.count(std::string(name)) > 0; }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    auto it = types_.find(std::string(name));
    if (it == types_.end()) return nullptr;
    auto c = it->second.factory();
    if (c) c->typeName_ = it->second.name;
    return c;
}

}  // namespace engine
