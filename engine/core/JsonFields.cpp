/*
 * Fills a component's fields from a JSON object. A stack of pointers marks the current place:
 * objects, arrays and elements are pushed on entry and popped on exit, and each Field call looks
 * its name up in the top one. An absent field changes nothing, and most values of the wrong type
 * are reported with a warning. Template paths and object ids are turned into references by the two
 * callbacks given at construction.
 */
#include "engine/core/JsonFields.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Template.h"

namespace engine {

using nlohmann::json;

JsonFieldReader::JsonFieldReader(const json& object, std::string context, NodeResolver resolveNode,
                                 TemplateLoader loadTemplate)
    : context_(std::move(context)), resolveNode_(std::move(resolveNode)), loadTemplate_(std::move(loadTemplate)) {
    // The stack points into the caller's JSON without copying it, so that JSON must outlive the
    // reader and stay unchanged.
    stack_.push_back(&object);
}

const json* JsonFieldReader::Lookup(const char* name) const {
    const json* top = stack_.back();
    // Without a name the top itself is the value, which is how list elements are read.
    if (!name) return top;
    // A named lookup in something other than an object counts as absent, with no warning.
    if (!top->is_object()) return nullptr;
    auto it = top->find(name);
    return it == top->end() ? nullptr : &*it;
}

void JsonFieldReader::Wrong(const char* name, const char* expected) const {
    log::Warning("[Template]", context_ + ": field '" + (name ? name : "[]") + "' expects " + expected +
                                   "; default kept");
}

bool JsonFieldReader::Floats(const json& j, float* out, size_t n) const {
    if (!j.is_array() || j.size() != n) return false;
    // Every element is checked before the first write, so a failed call leaves out untouched. The
    // exact length lets callers tell forms apart by trying one size after another.
    for (size_t i = 0; i < n; ++i)
        if (!j[i].is_number()) return false;
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}

void JsonFieldReader::Field(const char* name, bool& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_boolean())
        v = j->get<bool>();
    else if (j->is_number_integer())
        v = j->get<int>() != 0;
    else
        Wrong(name, "true or false");
}

void JsonFieldReader::Field(const char* name, int& v) {
    const json* j = Lookup(name);
    if (!j) return;
    // Whole numbers written as fractions pass: 3.0 reads as 3, while 3.5 gives a warning.
    if (j->is_number_integer() || (j->is_number_float() && j->get<double>() == double(int(j->get<double>()))))
        v = j->get<int>();
    else
        Wrong(name, "an integer");
}

void JsonFieldReader::Field(const char* name, float& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_number())
        v = j->get<float>();
    else
        Wrong(name, "a number");
}

void JsonFieldReader::Field(const char* name, std::string& v) {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_string())
        v = j->get<std::string>();
    else
        Wrong(name, "a string");
}

void JsonFieldReader::Field(const char* name, Vec2& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float f[2];
    if (Floats(*j, f, 2))
        v = {f[0], f[1]};
    else
        Wrong(name, "[x, y]");
}

void JsonFieldReader::Field(const char* name, Vec3& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float f[3];
    if (Floats(*j, f, 3))
        v = {f[0], f[1], f[2]};
    else
        Wrong(name, "[x, y, z]");
}

void JsonFieldReader::Field(const char* name, Quat& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float f[4];
    // The length picks the form: three numbers are Euler degrees, four a quaternion, normalized so
    // that rounded data still gives a unit rotation.
    if (Floats(*j, f, 3))
        v = Quat::Euler(f[0], f[1], f[2]);
    else if (Floats(*j, f, 4))
        v = Quat{f[0], f[1], f[2], f[3]}.Normalized();
    else
        Wrong(name, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
}

void JsonFieldReader::Field(const char* name, Color& v) {
    const json* j = Lookup(name);
    if (!j) return;
    float f[4];
    if (j->is_string()) {
        if (!Color::FromHex(j->get<std::string>().c_str(), v)) Wrong(name, "a colour \"#RRGGBB[AA]\"");
    } else if (Floats(*j, f, 4)) {
        v = {f[0], f[1], f[2], f[3]};
    } else if (Floats(*j, f, 3)) {
        // Three numbers leave out alpha, so [1, 0, 0] is an opaque red.
        v = {f[0], f[1], f[2], 1};
    } else {
        Wrong(name, "a colour");
    }
}

void JsonFieldReader::Field(const char* name, TemplateRef& v) {
    const json* j = Lookup(name);
    if (!j) return;
    // An explicit null clears the reference, unlike an absent field, which keeps the default.
    if (j->is_null()) {
        v = {};
        return;
    }
    if (!j->is_string()) return Wrong(name, "a template path");
    v.path = j->get<std::string>();
    // The path is kept even when loading fails or no loader was given; the reference then tests
    // false through its null asset.
    v.asset = loadTemplate_ ? loadTemplate_(v.path) : nullptr;
    if (!v.asset) log::Warning("[Template]", context_ + ": field '" + (name ? name : "[]") + "' names missing template " + v.path);
}

bool JsonFieldReader::NodeRef(const char* name, Node*& node) {
    const json* j = Lookup(name);
    if (!j) return false;
    node = nullptr;
    // True with a null node means the data asks for no object, so the caller clears its reference.
    // False means the field is absent and the reference stays.
    if (j->is_null()) return true;
    if (!j->is_string()) {
        Wrong(name, "an object id \"#id\"");
        return true;
    }
    std::string id = j->get<std::string>();
    // The leading '#' is optional: "#door" and "door" look up the same id.
    if (!id.empty() && id[0] == '#') id.erase(0, 1);
    node = resolveNode_ ? resolveNode_(id) : nullptr;
    if (!node) log::Warning("[Template]", context_ + ": field '" + (name ? name : "[]") + "' names unknown object #" + id);
    return true;
}

void JsonFieldReader::Field(const char* name, Ref<Node>& v) {
    Node* n = nullptr;
    if (NodeRef(name, n)) v = n;
}

// Pushes just when it returns true, so EndObject must be called only then or it pops the parent.
bool JsonFieldReader::BeginObject(const char* name) {
    const json* j = Lookup(name);
    if (!j) return false;
    if (!j->is_object()) {
        Wrong(name, "an object");
        return false;
    }
    stack_.push_back(j);
    return true;
}

void JsonFieldReader::EndObject() { stack_.pop_back(); }

int JsonFieldReader::BeginArray(const char* name, int) {
    const json* j = Lookup(name);
    if (!j) return -1;
    if (!j->is_array()) {
        Wrong(name, "a list");
        // Nothing was pushed, so the caller must skip EndArray. An empty list is different: it is
        // pushed and returns 0, which empties the target.
        return -1;
    }
    stack_.push_back(j);
    return int(j->size());
}

// Expects the array on top, so each element must be popped before the next begins. In [[1, 2], [3,
// 4]] index 1 pushes [3, 4], which a nameless Vec2 field then reads.
void JsonFieldReader::ElementBegin(int index) { stack_.push_back(&(*stack_.back())[size_t(index)]); }
void JsonFieldReader::ElementEnd() { stack_.pop_back(); }
void JsonFieldReader::EndArray() { stack_.pop_back(); }

}  // namespace engine
