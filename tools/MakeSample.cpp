// tq_make_sample: writes deterministic test inputs for the encoder.
// Every generator uses integer maths and its own PRNG only, so a given set of
// arguments yields the same bytes on every platform and compiler.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A generator fills `out` from its own arguments (those after OUT); on bad
// arguments it prints a one-line message and returns false.
using Generator = bool (*)(std::span<char* const> args, Bytes& out);

struct Kind {
    std::string_view name;
    std::string_view arguments;
    Generator make;
};

class XorShift32 {
public:
    // The raw seed is hashed first, so that neighbouring seeds differ in many
    // bits and seed 0 does not produce the all-zero state xorshift never leaves.
    explicit XorShift32(std::uint32_t seed) {
        std::uint32_t s = seed * 0x9E3779B9u + 0x7F4A7C15u;
        s ^= s >> 16;
        s *= 0x85EBCA6Bu;
        s ^= s >> 13;
        state_ = s != 0 ? s : 0x6D2B79F5u;
    }

    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_;
};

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

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

std::uint8_t Clamp8(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Small noise keeps neighbouring pixels from being identical; the rare large
// jolt makes almost every byte value occur at least once.
std::int32_t Noise(XorShift32& rng) {
    const std::uint32_t r = rng.Next();
    if ((r & 31u) == 0) {
        return static_cast<std::int32_t>((r >> 8) % 201u) - 100;
    }
    return static_cast<std::int32_t>(r >> 30) - static_cast<std::int32_t>((r >> 28) & 3u);
}

// Linear ramp from `from` to `to` as `pos` runs over 0..span.
std::int32_t Ramp(std::int32_t from, std::int32_t to, std::uint32_t pos, std::uint32_t span) {
    return from + (to - from) * static_cast<std::int32_t>(pos) / static_cast<std::int32_t>(span);
}

// A landscape: sky gradient, sun disc, ground gradient. Flat-ish areas skew
// the histogram the way real photographs do.
bool MakeBmp(std::span<char* const> args, Bytes& out) {
    // The cap keeps the file size and every intermediate product in 32 bits.
    constexpr std::uint32_t kMaxSide = 16384;
    std::uint32_t width = 128;
    std::uint32_t height = 96;
    std::uint32_t seed = 1;
    if (args.size() > 3) {
        std::fprintf(stderr, "tq_make_sample: bmp takes at most WIDTH HEIGHT SEED\n");
        return false;
    }
    if ((args.size() > 0 && !ParseU32(args[0], 1, kMaxSide, "WIDTH", width)) ||
        (args.size() > 1 && !ParseU32(args[1], 1, kMaxSide, "HEIGHT", height)) ||
        (args.size() > 2 && !ParseU32(args[2], 0, 0xFFFFFFFFu, "SEED", seed))) {
        return false;
    }

    const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = rowSize * height;
    constexpr std::uint32_t kHeaderSize = 14 + 40;

    out.clear();
    out.reserve(kHeaderSize + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kHeaderSize + imageSize);
    Put32(out, 0); // two reserved 16-bit fields
    Put32(out, kHeaderSize);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height); // positive: rows stored bottom-up
    Put16(out, 1);      // planes
    Put16(out, 24);     // bits per pixel
    Put32(out, 0);      // BI_RGB, uncompressed
    Put32(out, imageSize);
    Put32(out, 2835); // 72 dpi in pixels per metre
    Put32(out, 2835);
    Put32(out, 0); // palette colours used
    Put32(out, 0); // important colours
    out.resize(kHeaderSize + imageSize, 0);

    const std::uint32_t spanX = width > 1 ? width - 1 : 1;
    const std::uint32_t horizon = height * 3 / 5 > 0 ? height * 3 / 5 : 1;
    const std::uint32_t groundSpan = height - horizon > 1 ? height - horizon - 1 : 1;
    const std::int32_t sunX = static_cast<std::int32_t>(width * 3 / 4);
    const std::int32_t sunY = static_cast<std::int32_t>(height / 5);
    const std::int32_t sunR = static_cast<std::int32_t>(height / 7 + 1);

    XorShift32 rng(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t row = kHeaderSize + (height - 1 - y) * rowSize;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::int32_t r = 0;
            std::int32_t g = 0;
            std::int32_t b = 0;
            if (y < horizon) {
                r = Ramp(70, 110, y, horizon);
                g = Ramp(130, 170, y, horizon);
                b = Ramp(225, 205, y, horizon);
                const std::int32_t dx = static_cast<std::int32_t>(x) - sunX;
                const std::int32_t dy = static_cast<std::int32_t>(y) - sunY;
                if (dx * dx + dy * dy <= sunR * sunR) {
                    r = 255;
                    g = 236;
                    b = 170;
                }
            } else {
                const std::uint32_t depth = y - horizon;
                r = Ramp(100, 130, x, spanX) - Ramp(0, 20, depth, groundSpan);
                g = Ramp(120, 80, depth, groundSpan);
                b = Ramp(50, 60, x, spanX);
            }
            std::uint8_t* pixel = out.data() + row + x * 3;
            pixel[0] = Clamp8(b + Noise(rng));
            pixel[1] = Clamp8(g + Noise(rng));
            pixel[2] = Clamp8(r + Noise(rng));
        }
    }
    return true;
}

constexpr Kind kKinds[] = {
    {"bmp", "[WIDTH HEIGHT SEED]", MakeBmp},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Kind& kind : kKinds) {
        std::fprintf(stderr, "  tq_make_sample %.*s OUT %.*s\n", static_cast<int>(kind.name.size()),
                     kind.name.data(), static_cast<int>(kind.arguments.size()),
                     kind.arguments.data());
    }
    return 2;
}

bool WriteFile(const char* path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tq_make_sample: cannot create '%s'\n", path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "tq_make_sample: cannot write '%s'\n", path);
        return false;
    }
    return true;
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
            if (!kind.make(rest, bytes) || !WriteFile(argv[2], bytes)) {
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "tq_make_sample: unknown kind '%s'\n", argv[1]);
    return Usage();
}
