// One console line through the parser and a console; shared by the libFuzzer target and the corpus
// replay test.
#pragma once

#include <string>
#include <string_view>

#include "engine/console/Console.h"

namespace fuzz {

// Any bytes must parse or be refused without a crash; a line that parses must hold no control
// bytes and no more words than allowed, and running it leaves the log within its bound.
inline bool CheckConsoleLine(std::string_view line) {
    using namespace engine::console;
    static Console* console = [] {
        CommandRegistry::Shared().Register({"num", [](const Args& a) { (void)(ArgFloat(a, 0) / ArgFloat(a, 1)); }, 2, 2, ""});
        CommandRegistry::Shared().Register({"int", [](const Args& a) { (void)ArgInt(a, 0); }, 0, 1, ""});
        CommandRegistry::Shared().Register({"any", [](const Args&) {}, 0, -1, "", "[words...]"});
        return new Console();
    }();
    const ParsedLine p = ParseLine(line);
    if (p.ok()) {
        if (line.size() > kMaxLineBytes || p.args.size() + 1 > kMaxWords) return false;
        for (const std::string& w : p.args)
            for (char c : w)
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    }
    console->RunCommandLine(line);
    const LogBuffer& log = LogBuffer::Shared();
    if (log.Size() > LogBuffer::kCapacity) return false;
    for (size_t i = 0; i < log.Size(); ++i)
        if (log.At(i).message.size() > LogBuffer::kMaxMessageBytes) return false;
    return true;
}

}  // namespace fuzz
