// tqReader: walks a tqFile's text line by line and hands out the first token
// of every significant line; blank lines, line comments (// or \\) and block
// comments (/* ... */ as first tokens) are skipped. The caller takes a line's
// further tokens with strtok(nullptr, " \t"), so no other strtok use may be
// interleaved. The text is consumed IN PLACE: line breaks and token ends are
// overwritten with zero bytes.
#pragma once

#include "core/List.h"

#include <cstdint>

class tqFile;

class tqReader {
public:
    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    tqFile* file = nullptr;     // owned and deleted by the reader; null for a borrowed file
    const char* name = nullptr; // borrowed name text of the file; may be null
    char* begin = nullptr;      // start of the text
    char* cur = nullptr;        // current position, only moves forward
    std::int32_t size = 0;      // text bytes
    std::int32_t lineCount = 0; // lines consumed, comments and blanks included
    tq::List<char> lineBuffer;  // copy of a last line that has no CR LF after it

    // Borrows f; f must outlive the reader's use of the text.
    explicit tqReader(tqFile& f);
    tqReader(const tqReader&) = delete;
    tqReader& operator=(const tqReader&) = delete;
    virtual ~tqReader();

    // Opens `name` through the file opener and takes ownership of the result.
    virtual tqFile* Open(const char* name, int flags);

    // The text from cur up to the next `delimiter`, cut off there; null when
    // there is no further occurrence.
    char* CutAt(const char* delimiter);
    // The next CR LF terminated line (a lone LF does not end a line), or the
    // rest of the text as a final line; null at the end.
    char* NextLine();
    // The first token of the next significant line, or null at the end.
    char* NextToken();
};
