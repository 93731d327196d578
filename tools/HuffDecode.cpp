// tq_huff_decode TABLE ENCODED OUTPUT [--count N]: gives back the bytes an
// encoder run packed into ENCODED with the same TABLE. OUTPUT is written
// only after the whole stream decoded, through the encoder's own safe
// replacement. Exit status: 0 done; 1 the table or the stream cannot be
// decoded, or OUTPUT cannot be written; 2 usage, or an unreadable file.
#include "app/HuffDecoder.h"
#include "app/Huffman.h"
#include "app/OutputFile.h"
#include "core/Memory.h"
#include "engine/File.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr int kFault = 1;
constexpr int kUsage = 2;

int Usage() {
    std::fprintf(stderr, "usage: tq_huff_decode TABLE ENCODED OUTPUT [--count N]\n"
                         "  N: the original input's size in bytes; without it every complete\n"
                         "  code is decoded\n");
    return kUsage;
}

bool ParseCount(std::string_view text, std::int64_t& count) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty() && count >= 0 &&
           count <= std::numeric_limits<std::int32_t>::max();
}

int Fail(const char* encoded, const char* what, std::uint64_t offset) {
    std::fprintf(stderr,
                 "tq_huff_decode: %s: %s at bit offset %" PRIu64 " (byte %" PRIu64
                 ", bit %u from the top); OUTPUT is not written\n",
                 encoded, what, offset, offset / 8, static_cast<unsigned>(offset % 8));
    return kFault;
}

} // namespace

static int Run(int argc, char** argv) {
    const char* names[3] = {};
    int positional = 0;
    std::int64_t count = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--count" && i + 1 < argc) {
            if (!ParseCount(argv[++i], count)) {
                std::fprintf(stderr, "tq_huff_decode: --count takes a byte count, 0 to %d\n",
                             std::numeric_limits<std::int32_t>::max());
                return kUsage;
            }
        } else if (arg.substr(0, 2) == "--" || positional == 3) {
            return Usage();
        } else {
            names[positional++] = argv[i];
        }
    }
    if (positional != 3) {
        return Usage();
    }
    const char* tableName = names[0];
    const char* encodedName = names[1];
    const char* outputName = names[2];

    g_tqHuffman.LoadTable(tableName);
    if (g_tqHuffman.codes.count != 256) {
        std::fprintf(stderr, "tq_huff_decode: cannot read the table '%s'\n", tableName);
        return kUsage;
    }
    // One thread per processor for streams of several MiB: the stretches
    // decode apart and join after.
    tqHuffDecoder::Options options;
    options.threads = 0;
    tqHuffDecoder decoder(options);
    std::string why;
    if (!decoder.Build(g_tqHuffman.codes.data, &why)) {
        std::fprintf(stderr, "tq_huff_decode: %s: the table cannot be decoded: %s\n", tableName,
                     why.c_str());
        return kFault;
    }

    tqFile* encoded = tqFileOpen(encodedName);
    if (encoded == nullptr) {
        std::fprintf(stderr, "tq_huff_decode: cannot read '%s'\n", encodedName);
        return kUsage;
    }
    // With a count the output is decoded straight into memory of its size,
    // left uninitialised: each byte is written once, by the thread that
    // decoded it.
    std::vector<unsigned char> grown;
    std::unique_ptr<unsigned char[]> counted;
    const auto* data = reinterpret_cast<const unsigned char*>(encoded->begin);
    const auto size = static_cast<std::size_t>(encoded->GetSize());
    tqHuffDecoder::Result r;
    if (count >= 0) {
        counted.reset(new unsigned char[static_cast<std::size_t>(count)]);
        // Faulted in as the threads fill it: in huge pages where the host has them.
        tqAdviseLargeBlock(counted.get(), static_cast<std::size_t>(count));
        r = decoder.DecodeCounted(data, size, count, counted.get());
    } else {
        r = decoder.Decode(data, size, count, grown);
    }
    const unsigned char* out = counted ? counted.get() : grown.data();
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(encoded->GetSize());
    // Released before OUTPUT is written, so OUTPUT may be ENCODED.
    delete encoded;

    using Status = tqHuffDecoder::Status;
    switch (r.status) {
    case Status::kOk:
        break;
    case Status::kNoCode:
        return Fail(encodedName, "the bits match no code of the table", r.bitOffset);
    case Status::kInsideCode:
        std::fprintf(stderr,
                     "tq_huff_decode: %s: ends inside a code that starts at bit offset %" PRIu64
                     " after %" PRIu64 " bytes; OUTPUT is not written\n",
                     encodedName, r.bitOffset, r.decoded);
        return kFault;
    case Status::kShort:
        std::fprintf(stderr,
                     "tq_huff_decode: %s: ends at bit offset %" PRIu64 " after %" PRIu64
                     " bytes, --count asks for %" PRId64 "; OUTPUT is not written\n",
                     encodedName, totalBits, r.decoded, count);
        return kFault;
    case Status::kLonger:
        std::fprintf(stderr,
                     "tq_huff_decode: %s: more than the 8 padding bits follow the %" PRId64
                     " bytes of --count: the input was longer, or was packed with another "
                     "table; OUTPUT is not written\n",
                     encodedName, count);
        return kFault;
    case Status::kBadPadding:
        return Fail(encodedName, "a padding bit after the last code is 1", r.bitOffset);
    case Status::kNoPadding:
        std::fprintf(stderr,
                     "tq_huff_decode: %s: the last code ends at the end of the file, without "
                     "the 1 to 8 zero bits the encoder pads with: the file was cut short or "
                     "packed with another table; OUTPUT is not written\n",
                     encodedName);
        return kFault;
    case Status::kTooLarge:
        std::fprintf(stderr,
                     "tq_huff_decode: %s: decodes to more than 2 GiB, more than the encoder "
                     "takes; OUTPUT is not written\n",
                     encodedName);
        return kFault;
    }

    int error = 0;
    if (!tqWriteOutputFile(outputName, out, static_cast<std::size_t>(r.decoded), &error)) {
        std::fprintf(stderr, "tq_huff_decode: cannot write output file '%s': %s\n", outputName,
                     std::strerror(error));
        return kFault;
    }
    if (count >= 0 && r.zeroBits == 0) {
        std::fprintf(stderr,
                     "tq_huff_decode: note: %s has no padding bits after the last code; the "
                     "encoder always adds 1 to 8\n",
                     encodedName);
    }
    if (count < 0 && r.fewest != r.most) {
        std::fprintf(stderr,
                     "tq_huff_decode: note: %s ends in %" PRIu64 " zero bits that are padding "
                     "or up to %" PRIu64 " codes \"%s\" of byte %d: wrote %" PRIu64
                     " bytes, but the input may have had %" PRIu64 " to %" PRIu64
                     "; --count with the input's size settles it\n",
                     encodedName, r.zeroBits, r.most - r.fewest, decoder.zeroCode().c_str(),
                     decoder.zeroSymbol(), r.decoded, r.fewest, r.most);
    }
    return 0;
}

int main(int argc, char** argv) {
    // A stream or input too large for this machine's memory.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", "tq_huff_decode");
        return 1;
    }
}
