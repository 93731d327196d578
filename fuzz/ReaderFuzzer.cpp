// The reader on arbitrary text, as the loader drives it: NextToken for the
// first token of each significant line, strtok(nullptr, " \t") for the rest.
// The words it hands out must be those of a plain string model of the table
// format: the text ends at its first zero byte, lines end at CR LF, words
// are separated by runs of blanks and tabs, and only a line's first word
// makes it a comment.
#include "core/Reader.h"
#include "engine/File.h"
#include "fuzz/FuzzCheck.h"
#include "tests/support/TestFiles.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Line = std::vector<std::string>;

Line Words(std::string_view line) {
    Line words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t stop = line.find_first_of(" \t", start);
        if (stop == std::string_view::npos) {
            stop = line.size();
        }
        words.emplace_back(line.substr(start, stop - start));
        at = stop;
    }
    return words;
}

bool Starts(const std::string& word, std::string_view marker) {
    return std::string_view(word).substr(0, 2) == marker;
}

std::vector<Line> ModelLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<Line> lines;
    bool inBlock = false;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const Line words = Words(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
        if (words.empty() || Starts(words[0], "//") || Starts(words[0], "\\\\")) {
            continue;
        }
        if (Starts(words[0], "/*")) {
            inBlock = true;
        } else if (Starts(words[0], "*/")) {
            inBlock = false;
        } else if (!inBlock) {
            lines.push_back(words);
        }
    }
    return lines;
}

std::vector<Line> ReaderLines(std::string_view text) {
    const std::unique_ptr<tqFile> file(tqtest::NewMemoryFile(text));
    tqReader reader(*file);
    std::vector<Line> lines;
    for (char* token = reader.NextToken(); token != nullptr; token = reader.NextToken()) {
        Line words{token};
        while (const char* word = std::strtok(nullptr, " \t")) {
            words.emplace_back(word);
        }
        lines.push_back(words);
    }
    tqfuzz::Check(reader.NextToken() == nullptr && reader.NextLine() == nullptr,
                  "the end of the text stays the end");
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<Line> have = ReaderLines(text);
    const std::vector<Line> want = ModelLines(text);
    if (have != want) {
        std::fprintf(stderr, "reader gave %zu significant lines, the model %zu\n", have.size(),
                     want.size());
        for (std::size_t i = 0; i < have.size() || i < want.size(); ++i) {
            const bool same = i < have.size() && i < want.size() && have[i] == want[i];
            if (!same) {
                std::fprintf(stderr, "first difference at line %zu: reader \"%s\", model \"%s\"\n",
                             i, i < have.size() && !have[i].empty() ? have[i][0].c_str() : "-",
                             i < want.size() && !want[i].empty() ? want[i][0].c_str() : "-");
                break;
            }
        }
        tqfuzz::Check(false, "the reader's words are the model's");
    }
    return 0;
}
