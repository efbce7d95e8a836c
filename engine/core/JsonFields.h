// Reads designer fields from a JSON object. Absent fields keep their value; a value of the wrong
// kind is logged (with the file and field) and skipped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"

namespace engine {

class JsonFieldReader final : public FieldVisitor {
public:
    // `resolveNode` maps an id ("#board" or "board") to a node of the same instantiation.
    // `loadTemplate` resolves template fields by path.
    using NodeResolver = std::function<Node*(const std::string& id)>;
    using TemplateLoader = std::function<std::shared_ptr<const Template>(const std::string& path)>;

    JsonFieldReader(const nlohmann::json& object, std::string context, NodeResolver resolveNode = {},
                    TemplateLoader loadTemplate = {});

    void Field(const char* name, bool& v) override;
    void Field(const char* name, int& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vec2& v) override;
    void Field(const char* name, Vec3& v) override;
    void Field(const char* name, Quat& v) override;
    void Field(const char* name, Color& v) override;
    void Field(const char* name, TemplateRef& v) override;
    void Field(const char* name, Ref<Node>& v) override;
    using FieldVisitor::Field;
    bool Reading() const override { return true; }

protected:
    bool BeginObject(const char* name) override;
    void EndObject() override;
    int BeginArray(const char* name, int currentSize) override;
    void ElementBegin(int index) override;
    void ElementEnd() override;
    void EndArray() override;
    bool NodeRef(const char* name, Node*& node) override;

private:
    const nlohmann::json* Lookup(const char* name) const;
    void Wrong(const char* name, const char* expected) const;
    bool Floats(const nlohmann::json& j, float* out, size_t n) const;

    std::vector<const nlohmann::json*> stack_;
    std::string context_;
    NodeResolver resolveNode_;
    TemplateLoader loadTemplate_;
};

}  // namespace engine
