/*
 * Keeps a small list of named functions, searched in order, and runs them by name. Dispatch climbs
 * from a node through its ancestors and stops at the first live table that can handle the name, so
 * a nearer view overrides an outer one.
 */
#include "engine/ui/HandlerTable.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace engine::ui {

const HandlerTable::Entry* HandlerTable::Find(std::string_view name) const {
    for (const auto& e : handlers_)
        if (e.name == name) return &e;
    return nullptr;
}

void HandlerTable::RegisterHandler(std::string_view name, Handler handler) {
    for (auto& e : handlers_)
        if (e.name == name) {
            e.handler = std::move(handler);
            return;
        }
    handlers_.push_back({std::string(name), std::move(handler)});
}

void HandlerTable::UnregisterHandler(std::string_view name) {
    std::erase_if(handlers_, [&](const Entry& e) { return e.name == name; });
}

bool HandlerTable::HasHandler(std::string_view name) const {
    const Entry* e = Find(name);
    // An entry holding an empty function counts as absent, so Dispatch goes on to the next table
    // instead of calling it.
    return e && e->handler;
}

bool HandlerTable::Invoke(std::string_view name) const {
    const Entry* e = Find(name);
    if (!e || !e->handler) return false;
    // A handler may register or drop handlers (or destroy the view): call a copy.
    Handler h = e->handler;
    h();
    return true;
}

bool HandlerTable::Dispatch(const Node* node, std::string_view name) {
    for (const Node* n = node; n; n = n->Parent()) {
        // A dead node ends the climb, so its ancestors' handlers do not run either.
        if (!n->IsAlive()) return false;
        for (const auto& c : n->Components())
            if (auto* t = dynamic_cast<const HandlerTable*>(c.get()); t && t->IsAlive() && t->HasHandler(name))
                return t->Invoke(name);
    }
    return false;
}

}  // namespace engine::ui
