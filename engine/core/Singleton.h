// Single-instance components and plain singletons.
//   SingletonPersistent<T>: one instance reachable as T::Instance(), kept alive across scene changes.
//   SingletonMonoBehavior<T>: the same, living and dying with its scene.
//   Singleton<T>: a plain object created on first access.
// A second instance of a component singleton destroys its own node at creation.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace engine {

template <class T>
std::string ReadableName() {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : typeid(T).name();
    std::free(name);
    return out;
}

template <class T>
class SingletonMonoBehavior : public Component {
public:
    // Nothing when no instance exists (callers test before optional calls).
    static T* Instance() { return instance_.Get(); }

protected:
    void Awake() override {
        if (instance_ && instance_.Get() != static_cast<T*>(this)) {
            log::Warning("[Singleton]", std::string("a second ") + (*TypeName() ? TypeName() : ReadableName<T>()) +
                                            " was destroyed");
            GetWorld().Destroy(GetNode());
            return;
        }
        instance_ = static_cast<T*>(this);
    }
    void OnDestroy() override {
        if (instance_.Get() == static_cast<T*>(this)) instance_.Reset();
    }

private:
    static inline Ref<T> instance_;
};

template <class T>
class SingletonPersistent : public SingletonMonoBehavior<T> {
protected:
    void Awake() override {
        SingletonMonoBehavior<T>::Awake();
        if (SingletonMonoBehavior<T>::Instance() == static_cast<T*>(this))
            this->GetWorld().DontDestroyOnLoad(this->GetNode());
    }
};

template <class T>
class Singleton {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};

}  // namespace engine
