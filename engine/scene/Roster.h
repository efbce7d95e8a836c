// The enabled components of one kind, kept as they enable and disable, so the renderer walks a list
// instead of searching the world every frame. Order is the order of enabling.
#pragma once

#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class Roster {
public:
    void Add(T* item) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
    }
    void Remove(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it != items_.end()) items_.erase(it);
    }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace engine
