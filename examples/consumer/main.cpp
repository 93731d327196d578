// tq_consumer TABLE: reads a code table with the framework's reader, evaluates
// each line's symbol and probability as left-to-right expressions, indexes the
// codes in a string-keyed map to find codes given to two symbols, and prints
// what it found.
#include <tq/core/Expr.h>
#include <tq/core/Map.h>
#include <tq/core/Reader.h>
#include <tq/engine/File.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: tq_consumer TABLE\n");
        return 2;
    }
    tqFile* file = tqFileOpen(argv[1]);
    if (file == nullptr) {
        std::printf("cannot open %s\n", argv[1]);
        return 1;
    }
    tqReader reader(*file);
    tq::tqMap<void*> codes(17); // code text -> the first symbol's slot in `symbols`
    int symbols[256] = {};
    int lengths[33] = {};
    double total = 0.0;
    int lines = 0;
    for (char* token = reader.NextToken(); token != nullptr; token = reader.NextToken()) {
        const int symbol = tqEvalInt(token);
        const double probability = tqEvalFloat(std::strtok(nullptr, " \t"));
        const char* code = std::strtok(nullptr, " \t");
        if (symbol < 0 || symbol > 255 || code == nullptr) {
            continue;
        }
        const std::size_t length = std::strlen(code);
        ++lengths[length < 32 ? length : 32];
        total += probability;
        ++lines;
        symbols[symbol] = symbol;
        void*& slot = codes.GetOrInsert(code)->value;
        if (slot != nullptr) {
            std::printf("code %s is given to %d and %d\n", code, *static_cast<int*>(slot), symbol);
        } else {
            slot = &symbols[symbol];
        }
    }
    delete file;
    std::printf("%d code lines, probabilities sum to %.6f\n", lines, total);
    for (int length = 0; length <= 32; ++length) {
        if (lengths[length] > 0) {
            std::printf("%2d-bit codes: %d\n", length, lengths[length]);
        }
    }
    std::printf("3/8+1/16 = %g, 2+3*4 = %d\n", tqEvalFloat("3/8+1/16"), tqEvalInt("2+3*4"));
    return 0;
}
