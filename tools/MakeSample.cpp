// tq_make_sample: writes deterministic test inputs for the encoder (the
// generators live in Samples.cpp). A given set of arguments yields the same
// bytes on every platform and compiler.
#include "tools/Samples.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace {

using Bytes = tqsample::Bytes;

// A generator fills `out` from its own arguments (those after OUT); on bad
// arguments it prints a one-line message and returns false.
using Generator = bool (*)(std::span<char* const> args, Bytes& out);

// One row of kKinds. main matches the name and calls make, and Usage prints the name and
// arguments, so a new kind needs only a new row and its generator.
struct Kind {
    std::string_view name;
    std::string_view arguments;
    Generator make;
};

// Takes the whole text or nothing: from_chars skips no spaces and accepts no sign for an unsigned
// type, so "12x", "+5", "-1" and an empty string are refused, and 4294967296 is out of range.
// value is written only on success, so a caller's default survives a failure.
bool ParseU32(const char* text, std::uint32_t min, std::uint32_t max, const char* what,
              std::uint32_t& value) {
    const char* end = text + std::strlen(text);
    std::uint32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(text, end, parsed);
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
    // Each size test guards its access to args, so a missing argument keeps its default: "bmp OUT
    // 64" makes a 64 by 96 image with seed 1. The first bad argument ends the chain, so only one
    // message is printed.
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
    // 1 MiB when no SIZE is given. Zero is a valid SIZE here, while a bmp side must be at least 1.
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

// Gives the sized maker the Generator signature, so that kKinds can hold it as a plain function
// pointer; the string is the kind's name in messages.
bool MakeText(std::span<char* const> args, Bytes& out) {
    return MakeSized("text", tqsample::MakeText, args, out);
}

bool MakeCode(std::span<char* const> args, Bytes& out) {
    return MakeSized("code", tqsample::MakeCode, args, out);
}

bool MakeRandom(std::span<char* const> args, Bytes& out) {
    return MakeSized("random", tqsample::MakeRandom, args, out);
}

constexpr Kind kKinds[] = {
    {"bmp", "[WIDTH HEIGHT SEED]", MakeBmp},
    {"text", "[SIZE SEED]", MakeText},
    {"code", "[SIZE SEED]", MakeCode},
    {"random", "[SIZE SEED]", MakeRandom},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Kind& kind : kKinds) {
        // A string_view need not end in a null byte, so each is printed with its length as an int
        // precision.
        std::fprintf(stderr, "  tq_make_sample %.*s OUT %.*s\n", static_cast<int>(kind.name.size()),
                     kind.name.data(), static_cast<int>(kind.arguments.size()),
                     kind.arguments.data());
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string_view name = argv[1];
    for (const Kind& kind : kKinds) {
        if (kind.name == name) {
            Bytes bytes;
            const std::span<char* const> rest(argv + 3, static_cast<std::size_t>(argc - 3));
            // The generator runs first, so bad arguments leave OUT untouched. With only KIND and
            // OUT given, rest is empty and the defaults apply.
            if (!kind.make(rest, bytes) ||
                !tqsample::WriteWholeFile("tq_make_sample", argv[2], bytes.data(), bytes.size())) {
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "tq_make_sample: unknown kind '%s'\n", argv[1]);
    return Usage();
}
