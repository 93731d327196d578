// tq_make_sample: writes deterministic test inputs for the encoder (the
// generators live in Samples.cpp). A given set of arguments yields the same
// bytes on every platform and compiler (see Usage).
#include "tools/ArgReader.h"
#include "tools/RunProgram.h"
#include "tools/Samples.h"
#include "tools/StdStreams.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = tqsample::Bytes;

// A generator fills `out` from its own arguments (those after OUT); on bad
// arguments it prints a one-line message and returns false.
using Generator = bool (*)(std::span<char* const> args, Bytes& out);

// One row per kind: Run looks up name, Help prints arguments, and make is called with the words
// after OUT.
struct Kind {
    std::string_view name;
    std::string_view arguments;
    Generator make;
};

// Parses a whole decimal number within min to max. value is written only on success, so callers
// preset it with the default.
bool ParseU32(const char* text, std::uint32_t min, std::uint32_t max, const char* what,
              std::uint32_t& value) {
    const char* end = text + std::strlen(text);
    std::uint32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(text, end, parsed);
    // Each test catches something different: ec an empty text, a sign or a number past 32 bits
    // such as 4294967296; ptr != end trailing characters, as in "12x"; the last two the range.
    if (ec != std::errc{} || ptr != end || ptr == text || parsed < min || parsed > max) {
        std::fprintf(stderr, "tq_make_sample: %s must be an integer in %lu..%lu, got '%s'\n", what,
                     static_cast<unsigned long>(min), static_cast<unsigned long>(max), text);
        return false;
    }
    value = parsed;
    return true;
}

// bmp [WIDTH HEIGHT SEED]
bool MakeBmp(std::span<char* const> args, Bytes& out) {
    std::uint32_t width = 128;
    std::uint32_t height = 96;
    std::uint32_t seed = 1;
    if (args.size() > 3) {
        std::fprintf(stderr, "tq_make_sample: bmp takes at most WIDTH HEIGHT SEED\n");
        return false;
    }
    // Each size test guards its index, so an argument not given keeps its default. The chain stops
    // at the first bad argument, so one message is printed.
    if ((args.size() > 0 && !ParseU32(args[0], 1, tqsample::kMaxBmpSide, "WIDTH", width)) ||
        (args.size() > 1 && !ParseU32(args[1], 1, tqsample::kMaxBmpSide, "HEIGHT", height)) ||
        (args.size() > 2 && !ParseU32(args[2], 0, 0xFFFFFFFFu, "SEED", seed))) {
        return false;
    }
    tqsample::MakeBmp(width, height, seed, out);
    return true;
}

using SizedMaker = void (*)(std::uint32_t size, std::uint32_t seed, Bytes& out);

// The kinds that take [SIZE SEED]: SIZE bytes up to the encoder's input limit.
bool MakeSized(const char* kind, SizedMaker make, std::span<char* const> args, Bytes& out) {
    constexpr std::uint32_t kMaxSize = 0x7FFFFFFFu;
    // 1 MiB, used when SIZE is not given. A SIZE of 0 is accepted and passed on to the generator.
    std::uint32_t size = 1u << 20;
    std::uint32_t seed = 1;
    if (args.size() > 2) {
        std::fprintf(stderr, "tq_make_sample: %s takes at most SIZE SEED\n", kind);
        return false;
    }
    if ((args.size() > 0 && !ParseU32(args[0], 0, kMaxSize, "SIZE", size)) ||
        (args.size() > 1 && !ParseU32(args[1], 0, 0xFFFFFFFFu, "SEED", seed))) {
        return false;
    }
    make(size, seed, out);
    return true;
}

// Generator has no room for a kind name or a maker, so this wrapper and the two below supply them
// to MakeSized.
bool MakeText(std::span<char* const> args, Bytes& out) {
    return MakeSized("text", tqsample::MakeText, args, out);
}

bool MakeCode(std::span<char* const> args, Bytes& out) {
    return MakeSized("code", tqsample::MakeCode, args, out);
}

bool MakeRandom(std::span<char* const> args, Bytes& out) {
    return MakeSized("random", tqsample::MakeRandom, args, out);
}

// The order here is the order of the usage lines. A new row also needs its name in the description
// in Help and in the unknown-kind message in Run, which are written by hand.
constexpr Kind kKinds[] = {
    {"bmp", "[WIDTH HEIGHT SEED]", MakeBmp},
    {"text", "[SIZE SEED]", MakeText},
    {"code", "[SIZE SEED]", MakeCode},
    {"random", "[SIZE SEED]", MakeRandom},
};

// Builds the usage lines from kKinds, so they follow the table; the text after them is fixed.
std::string Help() {
    std::string help = "usage: tq_make_sample [OPTION]... KIND OUT [ARGUMENT]...\n";
    for (const Kind& kind : kKinds) {
        help.append("  tq_make_sample ")
            .append(kind.name)
            .append(" OUT ")
            .append(kind.arguments)
            .append("\n");
    }
    help.append("Writes a deterministic sample input for M31870265_Kodr into OUT ('-' writes\n"
                "standard output): the same arguments give the same bytes on every platform.\n"
                "  bmp     a 24-bit BMP landscape (sides up to 16384, default 128x96)\n"
                "  text    English-like prose with CR LF lines (SIZE bytes, default 1 MiB)\n"
                "  code    bytes shaped like x86-64 machine code\n"
                "  random  uniformly distributed bytes\n"
                "  -f, --force    write binary data to a terminal\n"
                "  -h, --help     show this help and exit\n"
                "      --version  show the version and exit\n"
                "Exit status: 0 written; 1 OUT cannot be written; 2 usage.\n");
    return help;
}

enum Option { kForce };
constexpr tqArgOption kOptions[] = {{"force", 'f', false}};

} // namespace

static int Run(int argc, char** argv) {
    // A named string, because args is handed a pointer into it; a temporary would be gone by the
    // time Read runs.
    const std::string help = Help();
    // At least KIND and OUT, at most three arguments more, which is what bmp takes. The other
    // kinds check their smaller limit themselves in MakeSized.
    tqArgReader args({"tq_make_sample", help.c_str(), kOptions, 2, 5});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    std::vector<char*> operands;
    for (const char* operand : args.Operands()) {
        operands.push_back(const_cast<char*>(operand)); // NOLINT: argv's own words
    }
    const std::string_view name = operands[0];
    for (const Kind& kind : kKinds) {
        if (kind.name == name) {
            Bytes bytes;
            // The words after KIND and OUT: "bmp out.bmp 64 48 7" passes "64", "48", "7". With two
            // operands the span is empty and the defaults hold.
            const std::span<char* const> rest(operands.data() + 2, operands.size() - 2);
            // The sample is built whole in memory first, so bad arguments leave an existing OUT
            // untouched.
            if (!kind.make(rest, bytes)) {
                // The generator named what is wrong; the hint follows.
                std::fprintf(stderr, "Try 'tq_make_sample --help' for more information.\n");
                return tqArgReader::kUsage;
            }
            // Every kind but text is written as binary data, which is what --force is about when
            // OUT is a terminal.
            return tqWriteWhole("tq_make_sample", operands[1], bytes.data(), bytes.size(),
                                kind.name != "text", args.Has(kForce))
                       ? 0
                       : 1;
        }
    }
    // Reached only when no row of kKinds matched; the match is exact, so "BMP" ends here too.
    return args.UsageError("unknown kind '" + std::string(name) + "' (bmp, text, code, random)");
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_make_sample", argc, argv, Run);
}
