/*
 * Keeps the console's log lines in a ring of fixed size and calls the listeners after a change.
 * Direct lines and lines parked by other threads both end in Push, which cleans and stores the
 * text; the parked ones reach it through MovePosted. The mutex guards just the parked queue and
 * its drop count, so the ring and the listener list belong to the main thread. The engine log
 * enters through a sink that parks each line.
 */
#include "engine/console/LogBuffer.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"

namespace engine::console {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Length of the valid UTF-8 sequence at s[i], 0 when invalid.
size_t SequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is invalid, and this test keeps the loop below
    // inside the view.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below the 0x80 minimum for two bytes, and is refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

LogType FromLevel(log::Level level) {
    switch (level) {
        case log::Level::Warning: return LogType::Warning;
        case log::Level::Error: return LogType::Error;
        default: return LogType::Message;
    }
}
}  // namespace

std::string SanitizeUtf8(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes + 4));
    size_t i = 0;
    // The test comes before each append, so the output can pass the limit by one character of up
    // to 4 bytes, which the reserve allows for. Passing it is what tells the code below to cut.
    while (i < text.size() && out.size() <= maxBytes) {
        const size_t n = SequenceLength(text, i);
        out += n ? text.substr(i, n) : kReplacement;
        // An invalid byte is skipped alone, so decoding can pick up again at the next byte. A
        // stray E2 80 at the end gives two replacement characters.
        i += n ? n : 1;
    }
    if (i == text.size() && out.size() <= maxBytes) return out;
    // Leaves room for the 3-byte ellipsis: a limit of 2048 starts at 2045 and steps back while
    // that byte continues a character. With a limit of 3 or less just the ellipsis is left.
    size_t cut = maxBytes > kEllipsis.size() ? maxBytes - kEllipsis.size() : 0;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += kEllipsis;
    return out;
}

LogBuffer& LogBuffer::Shared() {
    static LogBuffer buffer;
    return buffer;
}

LogBuffer::LogBuffer() : ring_(kCapacity) {}

void LogBuffer::Push(LogType type, std::string_view message, std::string_view stackTrace) {
    size_t slot;
    if (count_ < kCapacity) {
        slot = (head_ + count_++) % kCapacity;
    } else {
        // Full: the oldest entry's storage takes the new one.
        slot = head_;
        // The second oldest entry becomes the oldest. With head_ at 511 the new entry goes to slot
        // 511 and head_ wraps to 0.
        head_ = (head_ + 1) % kCapacity;
    }
    LogEntry& e = ring_[slot];
    e.type = type;
    e.message = SanitizeUtf8(message, kMaxMessageBytes);
    e.stackTrace = SanitizeUtf8(stackTrace, kMaxMessageBytes);
    ++serial_;
}

// Swaps the queue out under the lock and stores the lines after releasing it, so posting threads
// do not wait for the text cleaning. Returns whether anything was moved and leaves notifying to
// the caller.
bool LogBuffer::MovePosted() {
    std::vector<LogEntry> batch;
    size_t dropped = 0;
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty()) return false;
        batch.swap(posted_);
        dropped = std::exchange(postedDropped_, 0);
    }
    // The warning goes in ahead of the batch because the dropped lines were older than those that
    // remain.
    if (dropped) Push(LogType::Warning, "[Console] " + std::to_string(dropped) + " log lines were dropped", {});
    for (const LogEntry& e : batch) Push(e.type, e.message, {});
    // Hand the storage back so a steady stream of lines does not allocate a new queue each frame.
    std::lock_guard lock(postedMutex_);
    // If another thread posted in the meantime, the queue already holds new lines and must be left
    // alone.
    if (posted_.empty()) {
        batch.clear();
        posted_.swap(batch);
    }
    return true;
}

// Parked lines go in first, so they stay ahead of this later one, and a single notification covers
// them all.
void LogBuffer::Append(LogType type, std::string_view message, std::string_view stackTrace) {
    MovePosted();
    Push(type, message, stackTrace);
    Notify();
}

// A line shortened here to 4096 bytes still ends in the ellipsis later, since cleaning never makes
// text shorter and the ring's limit is 2048.
void LogBuffer::Post(LogType type, std::string_view message) {
    std::lock_guard lock(postedMutex_);
    if (posted_.size() >= kCapacity) {
        posted_.erase(posted_.begin());
        ++postedDropped_;
    }
    // Cut here already: a flood of huge lines must not pile up memory before the next pump.
    posted_.push_back({type, std::string(message.substr(0, kMaxMessageBytes * 2)), {}});
}

void LogBuffer::Pump() {
    if (MovePosted()) Notify();
}

void LogBuffer::Clear() {
    {
        std::lock_guard lock(postedMutex_);
        posted_.clear();
        postedDropped_ = 0;
    }
    // The slots keep their old text until they are overwritten. serial_ does not move, so a clear
    // shows through the notification and Size(), not through Serial().
    head_ = count_ = 0;
    Notify();
}

int LogBuffer::Subscribe(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
}

// While listeners run, the entry is just marked with id 0: erasing it could destroy the function
// being called and shift the indices Notify walks.
void LogBuffer::Unsubscribe(int id) {
    for (Entry& e : listeners_)
        if (e.id == id) e.id = 0;  // removed once no notification is running
    if (!notifying_) std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
}

size_t LogBuffer::ListenerCount() const {
    return size_t(std::count_if(listeners_.begin(), listeners_.end(), [](const Entry& e) { return e.id != 0; }));
}

void LogBuffer::Notify() {
    // A listener that logs does not recurse: it gets one more round once the current one ends.
    if (notifying_) {
        notifyAgain_ = true;
        return;
    }
    notifying_ = true;
    // Two rounds at most, so a listener that logs on every call cannot loop forever. A change made
    // during the second round is stored but causes no further call.
    for (int round = 0; round < 2; ++round) {
        notifyAgain_ = false;
        // By index: a listener may subscribe others (they are called from the next change on).
        for (size_t i = 0, n = listeners_.size(); i < n; ++i)
            if (listeners_[i].id != 0 && listeners_[i].listener) listeners_[i].listener();
        if (!notifyAgain_) break;
    }
    notifying_ = false;
    std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
}

void LogBuffer::CaptureEngineLog() {
    if (sinkId_) return;
    // The sink holds a bare pointer to this buffer, so StopCapture must run before the buffer goes
    // away.
    sinkId_ = log::AddSink(
        [](void* user, log::Level level, std::string_view tag, std::string_view message) {
            auto* self = static_cast<LogBuffer*>(user);
            if (tag.empty()) {
                self->Post(FromLevel(level), message);
                return;
            }
            std::string line;
            // A tag such as "Net" becomes "[Net] text", while "[Net]" is kept as it is.
            const bool bare = tag.front() != '[';
            line.reserve(tag.size() + message.size() + 3);
            if (bare) line += '[';
            line += tag;
            if (bare) line += ']';
            line += ' ';
            line += message;
            self->Post(FromLevel(level), line);
        },
        this);
}

void LogBuffer::StopCapture() {
    if (!sinkId_) return;
    log::RemoveSink(sinkId_);
    sinkId_ = 0;
}

}  // namespace engine::console
