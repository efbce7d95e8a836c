// The language text file reader ("id|text" lines): any bytes read without a crash, and what reads
// keeps the format's promises.
#include "fuzz/FuzzSupport.h"
#include "localization/TextTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    const TextTable table = TextTable::Parse(text);
    // Every id came from a line of the input, and no text keeps the two characters of a line break mark.
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (table.Size() > lines) __builtin_trap();
    table.ForEach([&](const std::string& id, const std::string& value) {
        if (id.find('\n') != std::string::npos || id.find('|') != std::string::npos) __builtin_trap();
        if (value.find('|') != std::string::npos || value.find("\\n") != std::string::npos) __builtin_trap();
        if (text.find(id + "|") == std::string_view::npos) __builtin_trap();
    });
    return 0;
}
