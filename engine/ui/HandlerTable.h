// Named click handlers of a view: the view's component fills the table, and buttons of its template
// bound by name ("onClick": "OnBomb") find the nearest table on their node or an ancestor that has
// the name when they are clicked. A view component can derive from this or add one to its node.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {

class HandlerTable : public Component {
public:
    using Handler = std::function<void()>;

    // Registering a name again replaces its handler.
    void RegisterHandler(std::string_view name, Handler handler);
    void UnregisterHandler(std::string_view name);
    bool HasHandler(std::string_view name) const;
    // False when the name is not registered here.
    bool Invoke(std::string_view name) const;

    // Runs the handler from the nearest live table on `node` or its ancestors; false when none has it.
    static bool Dispatch(const Node* node, std::string_view name);

private:
    struct Entry {
        std::string name;
        Handler handler;
    };
    const Entry* Find(std::string_view name) const;
    std::vector<Entry> handlers_;
};

}  // namespace engine::ui
