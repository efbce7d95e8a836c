// Events of the services: a subscribable list of callbacks, and the event object scenes point at.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace Orvex {

// Callbacks by subscription token. Raising is safe while handlers subscribe or unsubscribe:
// a handler removed during a raise is not called any more, one added waits for the next raise.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;  // 0 is never handed out, so it can mean "not subscribed"

    Token Subscribe(Handler handler) {
        if (!handler) return 0;
        Token t = ++lastToken_;
        entries_.push_back({t, std::move(handler)});
        return t;
    }
    // Unknown and zero tokens are ignored.
    void Unsubscribe(Token token) {
        if (token == 0) return;
        for (auto& e : entries_)
            if (e.token == token) {
                e.token = 0;
                e.handler = nullptr;
                dirty_ = true;
            }
        if (raising_ == 0) Compact();
    }
    void Raise(Args... args) {
        ++raising_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            if (entries_[i].token == 0) continue;
            // A copy: the list may grow (and move) while the handler runs.
            Handler h = entries_[i].handler;
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries_) n += e.token != 0;
        return n;
    }
    void Clear() {
        for (auto& e : entries_) {
            e.token = 0;
            e.handler = nullptr;
        }
        dirty_ = true;
        if (raising_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    void Compact() {
        if (!dirty_) return;
        std::erase_if(entries_, [](const Entry& e) { return e.token == 0; });
        dirty_ = false;
    }

    std::vector<Entry> entries_;
    Token lastToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

// An event object placed in a scene; other objects hold a reference to it and raise it, listeners
// react. Listeners are added from code.
class BasicEvent : public engine::Component {
public:
    using Token = Event<>::Token;

    Token AddListener(std::function<void()> listener) { return listeners_.Subscribe(std::move(listener)); }
    void RemoveListener(Token token) { listeners_.Unsubscribe(token); }
    size_t ListenerCount() const { return listeners_.Count(); }
    void Raise();

private:
    Event<> listeners_;
};

}  // namespace Orvex
