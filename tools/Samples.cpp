// [SECTION] PRNG and byte helpers
// [SECTION] bmp
// [SECTION] text
// [SECTION] code
// [SECTION] random
#include "tools/Samples.h"

#include <cstdio>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tqsample {

bool WriteWholeFile(const char* tool, const char* path, const void* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot create '%s'\n", tool, path);
        return false;
    }
    const bool written = size == 0 || std::fwrite(bytes, size, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", tool, path);
        return false;
    }
    return true;
}

// [SECTION] PRNG and byte helpers

XorShift32::XorShift32(std::uint32_t seed) {
    std::uint32_t s = seed * 0x9E3779B9u + 0x7F4A7C15u;
    s ^= s >> 16;
    s *= 0x85EBCA6Bu;
    s ^= s >> 13;
    state_ = s != 0 ? s : 0x6D2B79F5u;
}

namespace {

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

void PutText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::uint8_t Clamp8(std::int32_t v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// [SECTION] bmp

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

} // namespace

// Flat-ish areas skew the histogram the way real photographs do.
void MakeBmp(std::uint32_t width, std::uint32_t height, std::uint32_t seed, Bytes& out) {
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
}

// [SECTION] text

namespace {

// Common words, most frequent first, with a few rare letters at the end so
// that the whole alphabet occurs.
constexpr std::string_view kWords[] = {
    "the",    "of",      "and",      "to",      "a",         "in",      "is",       "it",
    "you",    "that",    "he",       "was",     "for",       "on",      "are",      "with",
    "as",     "I",       "his",      "they",    "be",        "at",      "one",      "have",
    "this",   "from",    "or",       "had",     "by",        "not",     "word",     "but",
    "what",   "some",    "we",       "can",     "out",       "other",   "were",     "all",
    "there",  "when",    "up",       "use",     "your",      "how",     "said",     "an",
    "each",   "she",     "which",    "do",      "their",     "time",    "if",       "will",
    "way",    "about",   "many",     "then",    "them",      "write",   "would",    "like",
    "so",     "these",   "her",      "long",    "make",      "thing",   "see",      "him",
    "two",    "has",     "look",     "more",    "day",       "could",   "go",       "come",
    "did",    "number",  "sound",    "no",      "most",      "people",  "my",       "over",
    "know",   "water",   "than",     "call",    "first",     "who",     "may",      "down",
    "side",   "been",    "now",      "find",    "any",       "new",     "work",     "part",
    "take",   "get",     "place",    "made",    "live",      "where",   "after",    "back",
    "little", "only",    "round",    "man",     "year",      "came",    "show",     "every",
    "good",   "me",      "give",     "our",     "under",     "name",    "very",     "through",
    "just",   "form",    "sentence", "great",   "think",     "say",     "help",     "low",
    "line",   "differ",  "turn",     "cause",   "much",      "mean",    "before",   "move",
    "right",  "boy",     "old",      "too",     "same",      "tell",    "does",     "set",
    "three",  "want",    "air",      "well",    "also",      "play",    "small",    "end",
    "put",    "home",    "read",     "hand",    "port",      "large",   "spell",    "add",
    "even",   "land",    "here",     "must",    "big",       "high",    "such",     "follow",
    "act",    "why",     "ask",      "men",     "change",    "went",    "light",    "kind",
    "off",    "need",    "house",    "picture", "try",       "us",      "again",    "animal",
    "point",  "mother",  "world",    "near",    "build",     "self",    "earth",    "father",
    "head",   "stand",   "own",      "page",    "should",    "country", "found",    "answer",
    "school", "grow",    "study",    "still",   "learn",     "plant",   "cover",    "food",
    "sun",    "four",    "between",  "state",   "keep",      "eye",     "never",    "last",
    "let",    "thought", "city",     "tree",    "cross",     "farm",    "hard",     "start",
    "might",  "story",   "saw",      "far",     "sea",       "draw",    "left",     "late",
    "run",    "don't",   "while",    "press",   "close",     "night",   "real",     "life",
    "few",    "north",   "it's",     "quickly", "Mr",        "London",  "Thursday", "journey",
    "voyage", "jazz",    "quiz",     "zephyr",  "exquisite", "rhythm",  "box",      "Xavier",
};

constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr std::size_t kLineWidth = 72;

// Running sums of weights 100000 / (rank + 4): a Zipf-like skew.
std::array<std::uint32_t, kWordCount> WordWeights() {
    std::array<std::uint32_t, kWordCount> sums{};
    std::uint32_t sum = 0;
    for (std::size_t r = 0; r < kWordCount; ++r) {
        sum += 100000u / static_cast<std::uint32_t>(r + 4);
        sums[r] = sum;
    }
    return sums;
}

class TextWriter {
public:
    explicit TextWriter(Bytes& out) : out_(out) {}

    // Appends a word, breaking the line first when it would pass the width.
    void Word(std::string_view word, bool capital, char after) {
        const std::size_t width = word.size() + (after != 0 ? 1 : 0);
        if (column_ > 0 && column_ + 1 + width > kLineWidth) {
            PutText(out_, "\r\n");
            column_ = 0;
        } else if (column_ > 0) {
            out_.push_back(' ');
            ++column_;
        }
        const std::size_t start = out_.size();
        PutText(out_, word);
        if (capital && out_[start] >= 'a' && out_[start] <= 'z') {
            out_[start] = static_cast<std::uint8_t>(out_[start] - 'a' + 'A');
        }
        if (after != 0) {
            out_.push_back(static_cast<std::uint8_t>(after));
        }
        column_ += width;
    }

    void Paragraph() {
        PutText(out_, "\r\n\r\n");
        column_ = 0;
    }

private:
    Bytes& out_;
    std::size_t column_ = 0;
};

std::string_view Number(XorShift32& rng, char* digits) {
    std::uint32_t value = rng.Below(rng.Below(4) == 0 ? 10000u : 100u);
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::reverse(digits, digits + n);
    return {digits, n};
}

} // namespace

void MakeText(std::uint32_t size, std::uint32_t seed, Bytes& out) {
    static const std::array<std::uint32_t, kWordCount> sums = WordWeights();
    out.clear();
    out.reserve(size + 128u);
    XorShift32 rng(seed);
    TextWriter writer(out);
    char digits[8];
    while (out.size() < size) {
        const std::uint32_t sentences = 3 + rng.Below(6);
        for (std::uint32_t s = 0; s < sentences; ++s) {
            const std::uint32_t words = 4 + rng.Below(15);
            for (std::uint32_t w = 0; w < words; ++w) {
                const bool last = w + 1 == words;
                char after = 0;
                if (last) {
                    const std::uint32_t r = rng.Below(40);
                    after = r == 0 ? '!' : (r < 3 ? '?' : '.');
                } else if (rng.Below(9) == 0) {
                    after = rng.Below(12) == 0 ? ';' : ',';
                }
                std::string_view word;
                if (rng.Below(40) == 0) {
                    word = Number(rng, digits);
                } else {
                    const std::uint32_t pick = rng.Below(sums.back());
                    const auto* at = std::upper_bound(sums.begin(), sums.end(), pick);
                    word = kWords[static_cast<std::size_t>(at - sums.begin())];
                }
                writer.Word(word, w == 0 || rng.Below(30) == 0, after);
            }
        }
        writer.Paragraph();
    }
    out.resize(size);
}

// [SECTION] code

namespace {

// Instruction parts: values below 256 are literal bytes, the rest operands.
enum Part : std::uint16_t {
    kRegReg = 256, // ModRM byte of a register-to-register form
    kFrame,        // ModRM byte and disp8 of a [rbp - 8k] operand
    kImm8,         // a small immediate byte
    kImm32,        // a 32-bit immediate, mostly small
    kRel8,         // a short branch displacement
    kRel32,        // a near call or branch displacement
    kRegOp,        // adds a register number to the previous byte (push, mov imm)
    kEnd = 0xFFFF,
};

struct Insn {
    std::uint32_t weight;
    std::uint16_t parts[6];
};

constexpr Insn kInsns[] = {
    {12, {0x48, 0x89, kRegReg, kEnd}},         // mov r64, r64
    {11, {0x48, 0x8B, kFrame, kEnd}},          // mov r64, [rbp - d]
    {9, {0x48, 0x89, kFrame, kEnd}},           // mov [rbp - d], r64
    {6, {0x89, kRegReg, kEnd}},                // mov r32, r32
    {6, {0x8B, kFrame, kEnd}},                 // mov r32, [rbp - d]
    {4, {0x89, kFrame, kEnd}},                 // mov [rbp - d], r32
    {7, {0xE8, kRel32, kEnd}},                 // call
    {2, {0xE9, kRel32, kEnd}},                 // jmp near
    {3, {0xEB, kRel8, kEnd}},                  // jmp short
    {3, {0x0F, 0x84, kRel32, kEnd}},           // je near
    {2, {0x0F, 0x85, kRel32, kEnd}},           // jne near
    {5, {0x74, kRel8, kEnd}},                  // je short
    {4, {0x75, kRel8, kEnd}},                  // jne short
    {3, {0x31, 0xC0, kEnd}},                   // xor eax, eax
    {4, {0x85, kRegReg, kEnd}},                // test r32, r32
    {3, {0x48, 0x85, kRegReg, kEnd}},          // test r64, r64
    {4, {0x39, kRegReg, kEnd}},                // cmp r32, r32
    {3, {0x48, 0x39, kRegReg, kEnd}},          // cmp r64, r64
    {3, {0x83, 0xF8, kImm8, kEnd}},            // cmp eax, imm8
    {4, {0x48, 0x8D, kFrame, kEnd}},           // lea r64, [rbp - d]
    {2, {0x48, 0x8D, 0x05, kRel32, kEnd}},     // lea rax, [rip + d]
    {4, {0xB8, kRegOp, kImm32, kEnd}},         // mov r32, imm32
    {3, {0xC7, 0x45, kImm8, kImm32, kEnd}},    // mov dword [rbp + d], imm32
    {2, {0x0F, 0xB6, kFrame, kEnd}},           // movzx r32, byte [rbp - d]
    {2, {0x48, 0x83, 0xC0, kImm8, kEnd}},      // add rax, imm8
    {2, {0x83, 0xC0, kImm8, kEnd}},            // add eax, imm8
    {2, {0x48, 0x01, kRegReg, kEnd}},          // add r64, r64
    {1, {0x48, 0x29, kRegReg, kEnd}},          // sub r64, r64
    {1, {0x48, 0xC1, 0xE0, kImm8, kEnd}},      // shl rax, imm8
    {1, {0x0F, 0x1F, 0x44, 0x00, 0x00, kEnd}}, // nop dword [rax + rax]
    {2, {0x41, 0x50, kRegOp, kEnd}},           // push r8..r15
    {2, {0x41, 0x58, kRegOp, kEnd}},           // pop r8..r15
};

// Low registers come up far more often than high ones.
std::uint32_t Register(XorShift32& rng) {
    return rng.Below(3) != 0 ? rng.Below(3) : rng.Below(8);
}

void PutLittle(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFFu));
    }
}

void PutInsn(const Insn& insn, XorShift32& rng, Bytes& out) {
    for (const std::uint16_t part : insn.parts) {
        switch (part) {
        case kEnd:
            return;
        case kRegReg: {
            // Two statements: the draws must not depend on evaluation order.
            const std::uint32_t to = Register(rng);
            out.push_back(static_cast<std::uint8_t>(0xC0u | to << 3 | Register(rng)));
            break;
        }
        case kFrame:
            out.push_back(static_cast<std::uint8_t>(0x45u | Register(rng) << 3));
            out.push_back(static_cast<std::uint8_t>(0x100u - 8 * (1 + rng.Below(16))));
            break;
        case kImm8:
            out.push_back(
                static_cast<std::uint8_t>(rng.Below(4) != 0 ? rng.Below(16) : rng.Below(256)));
            break;
        case kImm32:
            PutLittle(out, rng.Below(4) != 0 ? rng.Below(256) : rng.Below(65536), 4);
            break;
        case kRel8:
            out.push_back(static_cast<std::uint8_t>(rng.Below(96) - 48));
            break;
        case kRel32:
            PutLittle(out, rng.Below(1u << 17) - (1u << 16), 4);
            break;
        case kRegOp:
            out.back() = static_cast<std::uint8_t>(out.back() + Register(rng));
            break;
        default:
            out.push_back(static_cast<std::uint8_t>(part));
            break;
        }
    }
}

std::array<std::uint32_t, sizeof kInsns / sizeof kInsns[0]> InsnWeights() {
    std::array<std::uint32_t, sizeof kInsns / sizeof kInsns[0]> sums{};
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < sums.size(); ++i) {
        sum += kInsns[i].weight;
        sums[i] = sum;
    }
    return sums;
}

} // namespace

void MakeCode(std::uint32_t size, std::uint32_t seed, Bytes& out) {
    static const auto sums = InsnWeights();
    out.clear();
    out.reserve(size + 512u);
    XorShift32 rng(seed);
    while (out.size() < size) {
        // push rbp; mov rbp, rsp; sub rsp, 8k
        PutText(out, "\x55\x48\x89\xE5");
        const bool frame = rng.Below(2) == 0;
        if (frame) {
            PutText(out, "\x48\x83\xEC");
            out.push_back(static_cast<std::uint8_t>(8 * (1 + rng.Below(16))));
        }
        const std::uint32_t body = 8 + rng.Below(60);
        for (std::uint32_t i = 0; i < body; ++i) {
            const std::uint32_t pick = rng.Below(sums.back());
            const auto* at = std::upper_bound(sums.begin(), sums.end(), pick);
            PutInsn(kInsns[static_cast<std::size_t>(at - sums.begin())], rng, out);
        }
        // leave; ret — or pop rbp; ret
        PutText(out, frame ? "\xC9\xC3" : "\x5D\xC3");
        // Functions start on 16-byte boundaries, padded with int3 or nops.
        const std::uint8_t pad = rng.Below(2) == 0 ? 0xCC : 0x90;
        while (out.size() % 16 != 0) {
            out.push_back(pad);
        }
    }
    out.resize(size);
}

// [SECTION] random

void MakeRandom(std::uint32_t size, std::uint32_t seed, Bytes& out) {
    out.resize(size);
    XorShift32 rng(seed);
    std::size_t i = 0;
    for (; i + 4 <= out.size(); i += 4) {
        const std::uint32_t r = rng.Next();
        out[i] = static_cast<std::uint8_t>(r & 0xFFu);
        out[i + 1] = static_cast<std::uint8_t>((r >> 8) & 0xFFu);
        out[i + 2] = static_cast<std::uint8_t>((r >> 16) & 0xFFu);
        out[i + 3] = static_cast<std::uint8_t>(r >> 24);
    }
    const std::uint32_t last = rng.Next();
    for (std::uint32_t shift = 0; i < out.size(); ++i, shift += 8) {
        out[i] = static_cast<std::uint8_t>((last >> shift) & 0xFFu);
    }
}

} // namespace tqsample
