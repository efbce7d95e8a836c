/*
 * Changes a shared handler list by copy, edit and swap, while a dispatch keeps its own list alive
 * through a shared pointer, so handlers may subscribe or unsubscribe during the call.
 */
#include "game/EventListener.h"

void EventList::Add(const EventHandler& handler) {
    std::shared_ptr<const List> current = list_.load();
    std::shared_ptr<const List> next;
    do {
        // A failed swap reloads `current`, so the copy is built afresh on each try.
        auto built = std::make_shared<List>(*current);
        built->push_back(handler);
        next = std::move(built);
    } while (!list_.compare_exchange_weak(current, next));
}

void EventList::Remove(const EventHandler& handler) {
    std::shared_ptr<const List> current = list_.load();
    std::shared_ptr<const List> next;
    do {
        // size() marks not found; with A, B, A the backward scan takes index 2.
        size_t at = current->size();
        for (size_t i = current->size(); i-- > 0;)
            if ((*current)[i].SameAs(handler)) {
                at = i;
                break;
            }
        if (at == current->size()) return;  // not subscribed: the list stays as it is
        auto built = std::make_shared<List>(*current);
        built->erase(built->begin() + std::ptrdiff_t(at));
        next = std::move(built);
    } while (!list_.compare_exchange_weak(current, next));
}

void EventList::Dispatch() const {
    // The list read here is the one called, whatever the handlers change meanwhile.
    std::shared_ptr<const List> snapshot = list_.load();
    if (snapshot->empty()) return;
    for (const EventHandler& h : *snapshot) h();
}
