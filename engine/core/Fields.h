// Designer fields: each component lists its data-set fields once, in a Fields(FieldVisitor&) method,
// and templates, scenes and tools read or write them through a visitor.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Node;
class Component;
class Template;

// A field that names an object template by resource path ("Prefabs/Block"); resolved when read.
struct TemplateRef {
    std::string path;
    std::shared_ptr<const Template> asset;
    explicit operator bool() const { return asset != nullptr; }
};

class FieldVisitor;

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vec2& v) = 0;
    virtual void Field(const char* name, Vec3& v) = 0;
    virtual void Field(const char* name, Quat& v) = 0;
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, TemplateRef& v) = 0;
    // A reference to another object of the same scene or template, by its "id".
    virtual void Field(const char* name, Ref<Node>& v) = 0;

    template <class E>
        requires std::is_enum_v<E>
    void Field(const char* name, E& v) {
        int i = static_cast<int>(v);
        Field(name, i);
        v = static_cast<E>(i);
    }

    // A reference to a component on another object: resolved through the object's reference.
    template <class C>
        requires(std::is_base_of_v<Component, C>)
    void Field(const char* name, Ref<C>& v);

    template <class S>
        requires HasFields<S>
    void Field(const char* name, S& s) {
        if (BeginObject(name)) {
            s.Fields(*this);
            EndObject();
        }
    }

    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        int n = BeginArray(name, int(list.size()));
        if (n < 0) return;
        if (Reading()) list.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            ElementBegin(i);
            Field(nullptr, list[size_t(i)]);
            ElementEnd();
        }
        EndArray();
    }

    // True when values flow from data into the object.
    virtual bool Reading() const = 0;

protected:
    // name is nullptr inside an array element: the element itself is the value.
    virtual bool BeginObject(const char* name) = 0;
    virtual void EndObject() = 0;
    // Returns the element count to visit, or -1 when the field is absent (nothing changes).
    virtual int BeginArray(const char* name, int currentSize) = 0;
    virtual void ElementBegin(int index) = 0;
    virtual void ElementEnd() = 0;
    virtual void EndArray() = 0;
    // A reference to a node given in the data; false when the field is absent.
    virtual bool NodeRef(const char* name, Node*& node) = 0;
};

}  // namespace engine
