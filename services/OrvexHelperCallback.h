// Receives named callbacks from native code and turns them into events of the scene.
#pragma once

#include <string_view>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "services/BasicEvent.h"

namespace Orvex {

class OrvexHelperCallback : public engine::Component {
public:
    // Set on the object; may be empty.
    engine::Ref<BasicEvent> ApplePencilTap;

    void Fields(engine::FieldVisitor& v) override { v.Field("ApplePencilTap", ApplePencilTap); }

    // Called by name from the native side; the text it sends carries nothing the game uses.
    void OnApplePencil(std::string_view dataString);
};

}  // namespace Orvex
