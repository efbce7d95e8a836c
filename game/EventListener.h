// Hub for the notifications many components care about at once: reset button, language, theme.
// A notification carries no data; subscribers read the new state themselves.
//
//   if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Add(this, &MyText::Refresh);
//   ... in OnDestroy: if (auto* hub = EventListener::Instance()) hub->LanguageChangedEvents.Remove(this, &MyText::Refresh);
#pragma once

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Singleton.h"

// A handler, identified by its (receiving object, operation) pair.
class EventHandler {
public:
    template <class T>
    static EventHandler Of(T* receiver, void (T::*operation)()) {
        EventHandler h;
        h.receiver_ = receiver;
        h.type_ = &typeid(T);
        static_assert(sizeof(operation) <= sizeof(h.operation_), "member pointer too large");
        std::memcpy(h.operation_.data(), &operation, sizeof(operation));
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            // A scene object that is gone without unsubscribing is skipped, not called.
            engine::Ref<T> ref(receiver);
            h.call_ = [ref, operation] {
                if (T* t = ref.Get()) (t->*operation)();
            };
        } else {
            h.call_ = [receiver, operation] { (receiver->*operation)(); };
        }
        return h;
    }
    // A free-form handler: `operation` tells apart several handlers of one receiver.
    static EventHandler Of(const void* receiver, int operation, std::function<void()> call) {
        EventHandler h;
        h.receiver_ = receiver;
        h.type_ = &typeid(void);
        std::memcpy(h.operation_.data(), &operation, sizeof(operation));
        h.call_ = std::move(call);
        return h;
    }

    bool SameAs(const EventHandler& o) const {
        return receiver_ == o.receiver_ && *type_ == *o.type_ && operation_ == o.operation_;
    }
    void operator()() const {
        if (call_) call_();
    }

private:
    const void* receiver_ = nullptr;
    const std::type_info* type_ = &typeid(void);
    std::array<unsigned char, 2 * sizeof(void*)> operation_{};
    std::function<void()> call_;
};

// A list of handlers replaced as a whole: every change builds a new immutable list and swaps it
// in with a compare-and-swap, so concurrent changes never lose each other and a dispatch works on
// the list it read at its start.
class EventList {
public:
    using List = std::vector<EventHandler>;

    EventList() : list_(std::make_shared<const List>()) {}

    template <class T>
    void Add(T* receiver, void (T::*operation)()) {
        Add(EventHandler::Of(receiver, operation));
    }
    template <class T>
    void Remove(T* receiver, void (T::*operation)()) {
        Remove(EventHandler::Of(receiver, operation));
    }
    // Appends; the same pair may be added more than once.
    void Add(const EventHandler& handler);
    // Removes the most recently added occurrence of the pair; nothing when absent.
    void Remove(const EventHandler& handler);
    // Calls every handler once, in subscription order.
    void Dispatch() const;
    size_t Count() const { return list_.load()->size(); }

private:
    std::atomic<std::shared_ptr<const List>> list_;
};

class EventListener : public engine::SingletonMonoBehavior<EventListener> {
public:
    EventList ResetButtonEvents;
    EventList LanguageChangedEvents;
    EventList ThemeChangeEvents;

    void DispatchResetButton() { ResetButtonEvents.Dispatch(); }
    void DispatchLanguageChanged() { LanguageChangedEvents.Dispatch(); }
    void DispatchThemeChanged() { ThemeChangeEvents.Dispatch(); }
};
