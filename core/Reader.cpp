#include "core/Reader.h"

#include "engine/File.h"

#include <cstring>
#include <limits>

namespace {

constexpr const char* kDelimiters = " \t";

// Comment markers are compared over their two characters.
bool StartsWith(const char* token, const char* marker) {
    return token[0] == marker[0] && token[0] != '\0' && token[1] == marker[1];
}

} // namespace

tqReader::tqReader(tqFile& f) : name(f.name.str), begin(f.begin), cur(f.begin), size(f.GetSize()) {}

tqReader::~tqReader() {
    delete file;
    file = nullptr;
}

tqFile* tqReader::Open(const char* fileName, int flags) {
    tqFile* opened = tqFileOpenEx(fileName, flags);
    // A file opened earlier is ours; dropping it must not leave the text
    // pointers aimed at freed memory.
    if (file != nullptr) {
        delete file;
        begin = nullptr;
        cur = nullptr;
        size = 0;
    }
    file = opened;
    if (opened == nullptr) {
        return nullptr;
    }
    begin = opened->begin;
    cur = opened->begin;
    size = opened->GetSize();
    return opened;
}

char* tqReader::CutAt(const char* delimiter) {
    const std::size_t k = std::strlen(delimiter);
    if (k == 0 || cur == nullptr) {
        return nullptr;
    }
    // With at most k bytes left no delimiter can end the line; the rest is
    // NextLine's final line.
    if (size > 0 && (begin + size) - cur <= static_cast<std::ptrdiff_t>(k)) {
        return nullptr;
    }
    char* hit = std::strstr(cur, delimiter);
    if (hit == nullptr) {
        return nullptr;
    }
    std::memset(hit, 0, k);
    char* line = cur;
    cur = hit + k;
    return line;
}

char* tqReader::NextLine() {
    if (char* line = CutAt("\r\n")) {
        ++lineCount;
        return line;
    }
    if (cur == nullptr) {
        return nullptr;
    }
    const std::ptrdiff_t left = (begin + size) - cur;
    if (left <= 0) {
        return nullptr;
    }
    // A last line of 2^31 - 1 bytes (a whole file of the largest size) has
    // no room for its zero byte in a list; the text is zero-terminated after
    // its last byte anyway, so that one line is handed out where it stands.
    if (left >= std::numeric_limits<std::int32_t>::max()) {
        char* line = cur;
        cur = begin + size;
        ++lineCount;
        return line;
    }
    const auto r = static_cast<std::int32_t>(left);
    lineBuffer.Resize(r + 1);
    std::memcpy(lineBuffer.data, cur, static_cast<std::size_t>(r));
    lineBuffer.data[r] = '\0';
    cur = begin + size;
    ++lineCount;
    return lineBuffer.data;
}

char* tqReader::NextToken() {
    bool inComment = false;
    for (char* line = NextLine(); line != nullptr; line = NextLine()) {
        char* token = std::strtok(line, kDelimiters);
        if (token == nullptr || StartsWith(token, "\r\n") || StartsWith(token, "\\\\") ||
            StartsWith(token, "//")) {
            continue;
        }
        if (StartsWith(token, "/*")) {
            inComment = true;
        } else if (StartsWith(token, "*/")) {
            inComment = false;
        } else if (!inComment) {
            return token;
        }
    }
    return nullptr;
}
