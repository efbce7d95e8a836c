// The services' streaming-file routines, node helpers and cross-promotion.
#include "services/Utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "boot/GameConfig.h"
#include "engine/core/Node.h"
#include "services/CrossPromo.h"
#include "tests/services/ServicesTestSupport.h"

using Orvex::Utils;

namespace {

// An empty component that gives the tests something to start routines on and to search for.
struct Runner final : engine::Component {};

class UtilsTest : public ServicesTest {};

TEST_F(UtilsTest, StreamingFilesAnswerOnTheNextFrame) {
    WriteAsset("Config/data.bin", R"({"cfgId": "streamed"})");
    // The explicit length keeps all three bytes; a plain literal would end at the leading zero
    // byte.
    WriteAsset("Fonts/Pack.bin", std::string("\x00\x01\x02", 3));
    Runner* runner = Make<Runner>("Runner");
    // The last value starts filled, so finding it empty later proves that the callback delivered
    // an empty answer.
    std::optional<std::string> text, bytes, missing = std::string("untouched");
    std::optional<Orvex::GameConfig> record;
    bool missingAnswered = false;
    // The callbacks write to locals by reference, so those locals must live until the frame below
    // has run.
    auto a = runner->StartRoutine(Utils::GetStreamingAssetText("Config/data.bin", [&](auto t) { text = t; }));
    auto b = runner->StartRoutine(
        Utils::GetStreamingAssetData<Orvex::GameConfig>("Config/data.bin", [&](auto r) { record = r; }));
    auto c = runner->StartRoutine(Utils::GetStreamingAssetBundle("Fonts/Pack.bin", [&](auto t) { bytes = t; }));
    auto d = runner->StartRoutine(Utils::GetStreamingAssetText("Config/none.bin", [&](auto t) {
        missing = t;
        missingAnswered = true;
    }));
    EXPECT_FALSE(text || record || bytes || missingAnswered);  // nothing before the next frame
    // One frame is enough for all four routines to finish, including the one whose file does not
    // exist.
    world_->RunFrame(0.02f);
    EXPECT_TRUE(a->done && b->done && c->done && d->done);
    EXPECT_EQ(text, R"({"cfgId": "streamed"})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->cfgId, "streamed");
    EXPECT_EQ(bytes, std::string("\x00\x01\x02", 3));
    EXPECT_TRUE(missingAnswered);
    EXPECT_EQ(missing, std::nullopt);
    // Four requests give one warning in total; the three files that exist must not add any.
    EXPECT_EQ(CountLines(engine::log::Level::Warning, "[Orvex]"), 1);
}

TEST_F(UtilsTest, RemoveAllChildrenLeavesTheParent) {
    engine::Node* parent = world_->CreateNode("Parent");
    for (const char* name : {"a", "b", "c"}) world_->CreateNode(name, parent)->AddComponent<Runner>();
    Utils::RemoveAllChildren(parent, true);
    // A null parent must be accepted without a crash.
    Utils::RemoveAllChildren(nullptr, false);
    world_->RunFrame(0.02f);
    EXPECT_TRUE(parent->Children().empty());
    std::vector<Runner*> left;
    // Searching the whole world shows that the children's components are gone, not merely detached
    // from the parent.
    world_->FindObjectsOfType(left, true);
    EXPECT_TRUE(left.empty());
}

TEST_F(UtilsTest, CrossPromotionButtonHidesItself) {
    engine::Node* button = world_->CreateNode("CrossPromo");
    // The button starts active and ends inactive even though true is passed; a null button must be
    // tolerated as well.
    Orvex::CrossPromo::UpdateButton(button, true);
    EXPECT_FALSE(button->ActiveSelf());
    Orvex::CrossPromo::UpdateButton(nullptr, false);
}

}  // namespace
