/*
 * Turns a board into compact JSON and back. The writer appends keys and numbers straight into one
 * string, so the order of its statements is the order of the saved text. The reader parses the
 * whole text first, then pulls each field through one Reader, which keeps the default or clamps
 * when a value is bad and goes on. Only text that is not a JSON object makes the load fail as a
 * whole.
 */
#include "gameplay/BlockData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "services/Logger.h"

namespace Plumdrop::board {

namespace {

constexpr std::string_view kTag = "[Board]";

void AppendInt(std::string& out, int v) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code is not checked.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendVec(std::string& out, const char* key, engine::Vec3 v) {
    out += '"';
    out += key;
    out += "\":{\"x\":";
    AppendFloat(out, v.x);
    out += ",\"y\":";
    AppendFloat(out, v.y);
    out += ",\"z\":";
    AppendFloat(out, v.z);
    out += '}';
}

// Reads a value that must be a number; wrong kinds are reported once per field and skipped.
struct Reader {
    std::string_view source;
    int problems = 0;

    void Report(std::string_view field, std::string_view what) {
        // The count covers the whole board, not one field: the first eight problems are logged,
        // and later ones are still skipped or clamped but silently.
        if (problems++ < 8)
            Orvex::Logger::Warning(std::string(source) + ": \"" + std::string(field) + "\" " + std::string(what), kTag);
    }
    void Wrong(std::string_view field, std::string_view expected) {
        Report(field, "is not " + std::string(expected) + "; default kept");
    }
    void OutOfRange(std::string_view field, double value, double lo, double hi) {
        char text[96];
        std::snprintf(text, sizeof text, "is %g, outside [%g, %g]; clamped", value, lo, hi);
        Report(field, text);
    }

    void Int(const nlohmann::json& obj, const char* key, int& out, int lo, int hi) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_number()) return Wrong(key, "a number");
        // A double holds each 32-bit int exactly and also much larger numbers, so the range can be
        // checked before narrowing. A score of 3e9 ends up as 2147483647, and a level of 2.9 is
        // cut to 2.
        double d = it->get<double>();
        if (!std::isfinite(d)) return Wrong(key, "a finite number");
        if (d < lo || d > hi) OutOfRange(key, d, lo, hi);
        // The clamp has to come before the cast, because converting a double outside the range of
        // int is undefined.
        out = int(std::clamp(d, double(lo), double(hi)));
    }

    void Float(const nlohmann::json& obj, const char* key, float& out, float limit) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_number()) return Wrong(key, "a number");
        double d = it->get<double>();
        if (!std::isfinite(d)) return Wrong(key, "a finite number");
        if (std::abs(d) > limit) OutOfRange(key, d, -limit, limit);
        out = float(std::clamp(d, double(-limit), double(limit)));
    }

    void Vec(const nlohmann::json& obj, const char* key, engine::Vec3& out, float limit) {
        auto it = obj.find(key);
        if (it == obj.end()) return;
        if (!it->is_object()) return Wrong(key, "an object");
        // Components stand alone: {"x":2,"y":"a"} sets x to 2 and leaves y at its default.
        // Problems are logged under "x", "y" or "z", without the name of the vector.
        Float(*it, "x", out.x, limit);
        Float(*it, "y", out.y, limit);
        Float(*it, "z", out.z, limit);
    }
};

}  // namespace

void AppendFloat(std::string& out, float v) {
    // JSON has no form for NaN or infinity; writing one would make the whole board unreadable on
    // the next load.
    if (!std::isfinite(v)) v = 0.0f;
    if (v == 0.0f) v = 0.0f;  // no "-0"
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string ToJson(const LevelData& data) {
    std::string out;
    // Only a size estimate to save regrowth; a longer text still fits because the string grows.
    out.reserve(48 + data.listsBlocks.size() * 200);
    out += "{\"levelID\":";
    AppendInt(out, data.levelID);
    out += ",\"score\":";
    AppendInt(out, data.score);
    out += ",\"listsBlocks\":[";
    bool first = true;
    for (const BlockData& b : data.listsBlocks) {
        if (!first) out += ',';
        first = false;
        out += "{\"level\":";
        AppendInt(out, b.level);
        out += ',';
        AppendVec(out, "velocity", b.velocity);
        out += ',';
        AppendVec(out, "angleVelocity", b.angleVelocity);
        out += ',';
        AppendVec(out, "pos", b.pos);
        out += ',';
        AppendVec(out, "localRotate", b.localRotate);
        out += '}';
    }
    out += "]}";
    return out;
}

std::optional<LevelData> FromJson(std::string_view text, std::string_view source) {
    // With exceptions off, broken text yields a discarded value, which the next test catches
    // together with valid JSON that is no object.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        Orvex::Logger::Error(std::string(source) + ": not a board (invalid JSON); treated as no board", kTag);
        return std::nullopt;
    }
    Reader r{source};
    LevelData data;
    r.Int(root, "levelID", data.levelID, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    r.Int(root, "score", data.score, 0, std::numeric_limits<int>::max());
    auto it = root.find("listsBlocks");
    if (it != root.end()) {
        if (!it->is_array()) {
            r.Wrong("listsBlocks", "an array");
        } else {
            size_t count = it->size();
            // The cap is applied before the reserve, so an oversized list cannot make the result
            // allocate more than kMaxBlocks records.
            if (count > size_t(kMaxBlocks)) {
                Orvex::Logger::Warning(std::string(source) + ": " + std::to_string(count) + " blocks; only the first " +
                                           std::to_string(kMaxBlocks) + " kept",
                                       kTag);
                count = size_t(kMaxBlocks);
            }
            data.listsBlocks.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                const nlohmann::json& e = (*it)[i];
                if (!e.is_object()) {
                    // A skipped entry leaves no gap, so later blocks move up and their index in
                    // the result is lower than in the text.
                    r.Wrong("listsBlocks[" + std::to_string(i) + "]", "an object (skipped)");
                    continue;
                }
                // Each record starts from the defaults, so an empty object still adds a block of
                // value 0 at the origin.
                BlockData b;
                r.Int(e, "level", b.level, 0, kMaxValue);
                r.Vec(e, "velocity", b.velocity, kMaxSpeed);
                r.Vec(e, "angleVelocity", b.angleVelocity, kMaxSpeed);
                r.Vec(e, "pos", b.pos, kMaxCoordinate);
                // Angles are in degrees, so this limit allows 1000 full turns either way.
                r.Vec(e, "localRotate", b.localRotate, 360000.0f);
                data.listsBlocks.push_back(b);
            }
        }
    }
    return data;
}

}  // namespace Plumdrop::board
