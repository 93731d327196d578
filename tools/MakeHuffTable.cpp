// tq_make_hufftable: counts the bytes of a file and writes a Huffman code
// table for it in the encoder's text format (see kHelp).

#include "app/HuffmanCodeLengths.h"
#include "app/TableText.h"
#include "tools/ArgReader.h"
#include "tools/Progress.h"
#include "tools/RunProgram.h"
#include "tools/StdStreams.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The longest code the table may hold. Run checks each computed length against it before any code
// is built.
constexpr std::uint32_t kMaxCodeLength = 32;
constexpr const char* kTool = "tq_make_hufftable";

constexpr const char* kHelp =
    "usage: tq_make_hufftable [OPTION]... INPUT TABLE\n"
    "   or: tq_make_hufftable [OPTION]... INPUT -o TABLE\n"
    "Counts the bytes of INPUT and writes TABLE, a Huffman code for them in\n"
    "M31870265_Kodr's table format (CR LF lines, canonical codes of at most 32 bits).\n"
    "INPUT '-' reads standard input, TABLE '-' writes standard output.\n"
    "  -o, --output=TABLE  TABLE given as an option\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 written; 1 a file cannot be read or written, or a code would\n"
    "need more than 32 bits; 2 usage.\n";

using Counts = std::array<std::uint64_t, 256>;

// The file's size where it has one (a stream has none): the progress line's end.
std::uint64_t SizeOf(std::FILE* file) {
    // A pipe cannot seek, so the size is reported as 0 and the counting goes on without a known
    // end.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long size = std::ftell(file);
    // Counting starts from the current position, so without going back to the start fread would
    // meet the end at once.
    std::rewind(file);
    // ftell gives -1 on failure; that and an empty file both come out as 0.
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// Fills counts and total from one pass over the input. Both are valid only when it returns true:
// after a read error they hold the part read so far.
bool CountBytes(const char* path, Counts& counts, std::uint64_t& total) {
    const bool stream = tqIsStdStream(path);
    // fopen need not set errno on every platform; clearing it keeps a stale reason out of the
    // message.
    errno = 0;
    std::FILE* file = stream ? stdin : std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open '%s': %s\n", kTool, path, tqReason(errno).c_str());
        return false;
    }
    counts.fill(0);
    total = 0;
    tqProgress progress(kTool, "counting", stream ? 0 : SizeOf(file));
    std::vector<unsigned char> buffer(1u << 16);
    std::size_t got = 0;
    // Cleared again, since finding the size may have left an error behind, as it does for a pipe.
    errno = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            // The buffer holds unsigned char, so the index is 0 to 255 and fits the 256 counters;
            // plain char could be negative.
            ++counts[buffer[i]];
        }
        total += got;
        progress.Show(total);
    }
    progress.Finish();
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    // Copied before fclose, which may set errno itself.
    const int error = errno;
    if (!stream) {
        std::fclose(file);
    }
    if (failed) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", kTool, tqShownName(path).c_str(),
                     tqReason(error).c_str());
        return false;
    }
    return true;
}

// The table names the input by its last path component only, so the table
// does not depend on where the input was when it was made.
std::string DisplayName(const std::string& path) {
    // Both kinds of slash separate, so "data\in.bin" and "data/in.bin" are each named "in.bin".
    if (path == "-") {
        return "standard input";
    }
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

static int Run(int argc, char** argv) {
    constexpr tqArgOption kOptions[] = {{"output", 'o', true}};
    // One or two operands, because TABLE may come through -o instead.
    tqArgReader args({kTool, kHelp, kOptions, 1, 2});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    const std::vector<const char*> names = args.Operands();
    const char* tableName = args.OperandOr(0, 1, "TABLE");
    if (tableName == nullptr) {
        return tqArgReader::kUsage;
    }
    Counts counts{};
    std::uint64_t total = 0;
    if (!CountBytes(names[0], counts, total)) {
        return 1;
    }

    // symbols and weights run in parallel, in ascending byte order, and bytes that never occur are
    // left out. The input "aab" gives symbols 97, 98 and weights 2, 1; an empty input leaves both
    // empty.
    std::vector<std::uint32_t> symbols;
    std::vector<std::uint64_t> weights;
    for (std::uint32_t s = 0; s < counts.size(); ++s) {
        if (counts[s] != 0) {
            symbols.push_back(s);
            weights.push_back(counts[s]);
        }
    }
    const std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // lengths[i] belongs to symbols[i]. Counts that grow like Fibonacci numbers make a Huffman
        // tree this deep.
        if (lengths[i] > kMaxCodeLength) {
            std::fprintf(stderr, "%s: symbol %lu would need a %lu-bit code (max %lu)\n", kTool,
                         static_cast<unsigned long>(symbols[i]),
                         static_cast<unsigned long>(lengths[i]),
                         static_cast<unsigned long>(kMaxCodeLength));
            return 1;
        }
    }
    const std::vector<std::string> codes = tqtable::CanonicalCodes(lengths);

    const std::string text =
        tqtable::NewTableText(DisplayName(names[0]), total, symbols, weights, codes);
    // The table is complete in memory before the output is touched, so each failure above leaves
    // an existing TABLE as it was.
    return tqWriteWhole(kTool, tableName, text.data(), text.size(), false, false) ? 0 : 1;
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_make_hufftable", argc, argv, Run);
}
