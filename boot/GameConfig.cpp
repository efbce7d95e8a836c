/*
 * Turns configuration text into a GameConfig and back, and reads the publisher API's answer. Parse
 * lets only a JSON object through; Reader then copies one key at a time over a record that already
 * holds its defaults, so a bad value costs that field and not the whole configuration. ToJson
 * writes the same keys that FromJson reads, so a field added to one needs adding to the other.
 */
#include "boot/GameConfig.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "services/Logger.h"

namespace Orvex {

namespace {

using nlohmann::json;

constexpr std::string_view kTag = "[RemoteConfig]";

// Each method leaves `out` untouched when the key is absent, null or rejected, which is how
// defaults survive. It keeps a reference to the JSON and a view of the source name, so both must
// outlive it.
class Reader {
public:
    Reader(const json& j, std::string_view source) : j_(j), source_(source) {}

    void Text(const char* key, std::string& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_string()) return Reject(key, "is not a text");
        out = v->get<std::string>();
    }
    void Flag(const char* key, bool& out) {
        const json* v = Find(key);
        if (!v) return;
        // Strict on purpose of type: 0, 1 and "true" are rejected too.
        if (!v->is_boolean()) return Reject(key, "is not true or false");
        out = v->get<bool>();
    }
    // An integer in [lo, hi].
    void Int(const char* key, int& out, int64_t lo, int64_t hi) {
        const json* v = Find(key);
        if (!v) return;
        int64_t n = 0;
        // The unsigned test comes first because is_number_integer is also true for unsigned
        // values, and one above the int64 maximum would turn negative when read as signed.
        if (v->is_number_unsigned()) {
            const uint64_t u = v->get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<int64_t>::max())) return Reject(key, "is out of range");
            n = int64_t(u);
        } else if (v->is_number_integer()) {
            n = v->get<int64_t>();
        } else {
            // 5.0 ends here as well, since the parser stores it as a floating-point number.
            return Reject(key, "is not a whole number");
        }
        if (n < lo || n > hi) return Reject(key, "is out of range");
        // The cast keeps the value because the callers' bounds all lie within 32 bits.
        out = int(n);
    }
    // Seconds: finite and not negative.
    void Seconds(const char* key, float& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_number()) return Reject(key, "is not a number");
        const double d = v->get<double>();
        const float f = float(d);
        // Both widths are tested: 1e39 is finite as a double but too large for a float.
        if (!std::isfinite(d) || !std::isfinite(f) || f < 0) return Reject(key, "is not a time of 0 s or more");
        out = f;
    }
    // A wrong entry is dropped without losing the list: ["a", 3, "b"] gives a and b with one
    // warning. An empty list is still stored, and differs from an absent one.
    void Names(const char* key, std::optional<std::vector<std::string>>& out) {
        const json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) return Reject(key, "is not a list; the packaged boards are kept");
        std::vector<std::string> names;
        size_t skipped = 0;
        for (const json& e : *v) {
            if (e.is_string())
                names.push_back(e.get<std::string>());
            else
                ++skipped;
        }
        if (skipped)
            Logger::Warning(std::string(source_) + ": " + std::to_string(skipped) + " entries of \"" + key +
                                "\" are not texts and were skipped",
                            kTag);
        out = std::move(names);
    }

private:
    // Null counts as absent, so it keeps the default without a warning. The pointer leads into j_
    // and is not a copy.
    const json* Find(const char* key) const {
        auto it = j_.find(key);
        if (it == j_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    void Reject(const char* key, const char* why) const {
        Logger::Warning(std::string(source_) + ": \"" + key + "\" " + why + "; default kept", kTag);
    }

    const json& j_;
    std::string_view source_;
};

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();

// The double whose shortest text is the float's own (1.2f is written "1.2", not "1.2000000476837158").
double Shortest(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return double(f);
    // The characters from to_chars have no terminator, which strtod needs, hence the string.
    return std::strtod(std::string(buf, end).c_str(), nullptr);
}

// The false turns exceptions off, so broken text comes back as a discarded value. Valid JSON that
// is not an object, such as [1], is made discarded too, leaving callers one test for both
// failures.
json Parse(std::string_view text, std::string* error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "the text is not JSON";
    } else if (!j.is_object()) {
        if (error) *error = "the JSON text is not an object";
        j = json(json::value_t::discarded);
    }
    return j;
}

}  // namespace

std::optional<GameConfig> GameConfig::FromJson(std::string_view text, std::string_view source, std::string* error) {
    const json j = Parse(text, error);
    if (j.is_discarded()) {
        // Parse has set the text on either failure, so this only puts the source in front.
        if (error) *error = std::string(source) + ": " + *error;
        return std::nullopt;
    }
    GameConfig c;
    Reader r(j, source);
    r.Text("cfgId", c.cfgId);
    r.Int("pushNotificationMinLevel", c.pushNotificationMinLevel, 0, kIntMax);
    r.Text("debugCode", c.debugCode);
    r.Int("reviewLevel", c.reviewLevel, 0, kIntMax);
    r.Flag("showCrossPromote", c.showCrossPromote);
    r.Names("levelsData", c.levelsData);
    r.Flag("showAds", c.showAds);
    r.Text("discordLink", c.discordLink);
    r.Flag("showarrow", c.showarrow);
    // A percentage, hence the upper bound of 100; homeCrosspos below may be negative.
    r.Int("PercentGift", c.PercentGift, 0, 100);
    r.Int("homeCrosspos", c.homeCrosspos, kIntMin, kIntMax);
    r.Flag("isShowEndImage", c.isShowEndImage);
    r.Int("attMinLevel", c.attMinLevel, 0, kIntMax);
    r.Flag("checkiOS145", c.checkiOS145);
    r.Seconds("TimeShowingOffer", c.TimeShowingOffer);
    r.Seconds("DelayTimeChain", c.DelayTimeChain);
    return c;
}

std::string GameConfig::ToJson() const {
    // Ordered, so the file reads in the record's own order.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["cfgId"] = cfgId;
    j["pushNotificationMinLevel"] = pushNotificationMinLevel;
    j["debugCode"] = debugCode;
    j["reviewLevel"] = reviewLevel;
    j["showCrossPromote"] = showCrossPromote;
    // Left out when absent, so reading the text back gives an absent list again; an empty list is
    // written as [].
    if (levelsData) j["levelsData"] = *levelsData;
    j["showAds"] = showAds;
    j["discordLink"] = discordLink;
    j["showarrow"] = showarrow;
    j["PercentGift"] = PercentGift;
    j["homeCrosspos"] = homeCrosspos;
    j["isShowEndImage"] = isShowEndImage;
    j["attMinLevel"] = attMinLevel;
    j["checkiOS145"] = checkiOS145;
    j["TimeShowingOffer"] = Shortest(TimeShowingOffer);
    j["DelayTimeChain"] = Shortest(DelayTimeChain);
    // Bytes that are not valid UTF-8 are written as replacement characters; the default handler
    // would throw.
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

namespace SDK {

// Stricter than GameConfig: a "message" of the wrong kind fails the whole answer. An absent or
// null one succeeds with an empty message.
std::optional<ResponseData> ResponseData::FromJson(std::string_view text, std::string* error) {
    const json j = Parse(text, error);
    if (j.is_discarded()) return std::nullopt;
    ResponseData r;
    if (auto it = j.find("message"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) {
            if (error) *error = "\"message\" is not a text";
            return std::nullopt;
        }
        r.message = it->get<std::string>();
    }
    return r;
}

}  // namespace SDK

}  // namespace Orvex
