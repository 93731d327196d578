// tq_bench_encode: input throughput of tqHuffman::Encode (on all
// processors and on one) beside the bit-at-a-time reference packer and
// zlib's Huffman-only deflate. Real files come first: the corpus that
// bench/make_corpus.sh assembles, each with its table from
// tq_make_hufftable, read through the table loader. Inputs generated at
// start-up (tools/Samples.h), with Huffman tables from their own byte
// counts, follow. `--tq_mib=N` sets the input size (default 64 MiB),
// `--tq_corpus=DIR` the corpus (default build/bench-data/corpus).
#include "app/Huffman.h"
#include "app/HuffmanCodeLengths.h"
#include "app/HuffmanPack.h"
#include "tests/app/ReferencePacker.h"
#include "tools/Samples.h"

#include <benchmark/benchmark.h>

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Bytes = tqsample::Bytes;
using Table = std::array<tqHuffman::defTable, 256>;

std::uint32_t gMiB = 64;
std::string gCorpus = "build/bench-data/corpus";

// BMP rows of 8192 pixels; enough rows for the requested size, which the
// largest BMP side caps.
constexpr std::uint32_t kBmpWidth = 8192;
constexpr std::uint32_t kMaxMiB = 384;

struct Case {
    const char* name;
    const char* input;
    // Added to every Huffman length: 16 turns text's ~4.5 bits a byte into
    // ~20.5, past the 16 bits where the 2 * len buffer stops sufficing.
    std::uint32_t extraBits;
    bool file; // from the corpus: <input>-<mib>m.bin and .tbl
};

constexpr Case kCases[] = {
    {"license", "license", 0, true},
    {"man", "man", 0, true},
    {"elf", "elf", 0, true},
    {"bmp_file", "bmp", 0, true},
    {"random_file", "random", 0, true},
    {"text", "text", 0, false},
    {"code", "code", 0, false},
    {"bmp", "bmp", 0, false},
    {"random", "random", 0, false},
    {"text_long_codes", "text", 16, false},
};

std::string CorpusPath(const Case& c, const char* extension) {
    return gCorpus + "/" + c.input + "-" + std::to_string(gMiB) + "m" + extension;
}

bool ReadFile(const std::string& path, Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    unsigned char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return !bytes.empty();
}

const Bytes& FileInput(const Case& c) {
    static std::map<std::string, Bytes, std::less<>> inputs;
    const auto found = inputs.find(c.input);
    if (found != inputs.end()) {
        return found->second;
    }
    Bytes& bytes = inputs[c.input];
    ReadFile(CorpusPath(c, ".bin"), bytes);
    return bytes;
}

const Bytes& Input(std::string_view kind) {
    static std::map<std::string, Bytes, std::less<>> inputs;
    const auto found = inputs.find(kind);
    if (found != inputs.end()) {
        return found->second;
    }
    const std::uint32_t size = gMiB << 20;
    Bytes& bytes = inputs[std::string(kind)];
    if (kind == "text") {
        tqsample::MakeText(size, 1, bytes);
    } else if (kind == "code") {
        tqsample::MakeCode(size, 1, bytes);
    } else if (kind == "random") {
        tqsample::MakeRandom(size, 1, bytes);
    } else {
        const std::uint32_t row = kBmpWidth * 3;
        tqsample::MakeBmp(kBmpWidth, (size + row - 1) / row, 1, bytes);
    }
    return bytes;
}

// The table tq_make_hufftable would write for the input, as the loader
// stores it; extraBits lengthens every code (lengths stay within 32).
Table MakeTable(const Bytes& input, std::uint32_t extraBits) {
    std::array<std::uint64_t, 256> counts{};
    for (const std::uint8_t b : input) {
        ++counts[b];
    }
    std::vector<std::uint32_t> symbols;
    std::vector<std::uint64_t> weights;
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (counts[s] != 0) {
            symbols.push_back(s);
            weights.push_back(counts[s]);
        }
    }
    std::vector<std::uint32_t> lengths = tqtable::HuffmanCodeLengths(weights);
    for (std::uint32_t& length : lengths) {
        length = length + extraBits < 32 ? length + extraBits : 32;
    }
    const std::vector<std::string> codes = tqtable::CanonicalCodes(lengths);
    Table table{};
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::uint32_t code = 0;
        for (const char c : codes[i]) {
            code = code << 1 | static_cast<std::uint32_t>(c - '0');
        }
        const auto symbol = static_cast<std::int32_t>(symbols[i]);
        table[symbols[i]] = {symbol, code, static_cast<std::int32_t>(codes[i].size()), 0.0f};
    }
    return table;
}

// The corpus's table as the program loads it.
Table LoadedTable(const Case& c) {
    tqHuffman h;
    h.LoadTable(CorpusPath(c, ".tbl").c_str());
    Table table{};
    if (h.codes.count == 256) {
        std::memcpy(table.data(), h.codes.data, sizeof(Table));
    }
    return table;
}

const Table& TableFor(const Case& c) {
    static std::map<std::string, Table, std::less<>> tables;
    const auto found = tables.find(c.name);
    if (found != tables.end()) {
        return found->second;
    }
    return tables[c.name] = c.file ? LoadedTable(c) : MakeTable(Input(c.input), c.extraBits);
}

const Bytes& InputFor(const Case& c) {
    return c.file ? FileInput(c) : Input(c.input);
}

bool CorpusHas(const Case& c) {
    std::FILE* input = std::fopen(CorpusPath(c, ".bin").c_str(), "rb");
    std::FILE* table = std::fopen(CorpusPath(c, ".tbl").c_str(), "rb");
    const bool both = input != nullptr && table != nullptr;
    for (std::FILE* f : {input, table}) {
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    return both;
}

std::uint32_t LongestCode(const Table& table) {
    std::int32_t longest = 0;
    for (const auto& e : table) {
        longest = e.length > longest ? e.length : longest;
    }
    return static_cast<std::uint32_t>(longest);
}

void LoadInto(tqHuffman& h, const Table& table) {
    h.codes.Resize(256);
    std::memcpy(h.codes.data, table.data(), sizeof(Table));
}

void Report(benchmark::State& state, std::size_t in, std::size_t out, const Case* c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in));
    state.counters["bits_per_byte"] = 8.0 * static_cast<double>(out) / static_cast<double>(in);
    if (c != nullptr) {
        state.counters["longest_code"] = LongestCode(TableFor(*c));
    }
}

// The output buffer stays allocated between iterations, as in a loop over
// many files. Encode's own thread count.
void BM_Encode(benchmark::State& state, const Case* c) {
    const Bytes& in = InputFor(*c);
    tqHuffman h;
    LoadInto(h, TableFor(*c));
    int packed = 0;
    for (auto _ : state) {
        packed = h.Encode(in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(h.output.data);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] =
        static_cast<double>(tqHuffmanPackThreads(static_cast<int>(in.size())));
    Report(state, in.size(), static_cast<std::size_t>(packed), c);
}

// The same on the calling thread alone, or on the threads given as the
// benchmark's argument.
void BM_EncodeOneThread(benchmark::State& state, const Case* c) {
    const Bytes& in = InputFor(*c);
    const auto threads = static_cast<std::size_t>(state.range(0));
    tqHuffman h;
    LoadInto(h, TableFor(*c));
    int packed = 0;
    for (auto _ : state) {
        packed = tqHuffmanEncodeOn(h, in.data(), static_cast<int>(in.size()), threads);
        benchmark::DoNotOptimize(h.output.data);
        benchmark::ClobberMemory();
    }
    Report(state, in.size(), static_cast<std::size_t>(packed), c);
}

// A fresh object per run, as the program has: the buffer's first touch
// (page faults) is part of the time.
void BM_EncodeFreshBuffer(benchmark::State& state, const Case* c) {
    const Bytes& in = InputFor(*c);
    const Table& table = TableFor(*c);
    int packed = 0;
    for (auto _ : state) {
        auto h = std::make_unique<tqHuffman>();
        LoadInto(*h, table);
        packed = h->Encode(in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(h->output.data);
        benchmark::ClobberMemory();
    }
    Report(state, in.size(), static_cast<std::size_t>(packed), c);
}

// Also checks that Encode gives the same bytes, on all threads and on one.
void BM_Reference(benchmark::State& state, const Case* c) {
    const Bytes& in = InputFor(*c);
    const Table& table = TableFor(*c);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out = tqtest::ReferencePack(table.data(), in);
        benchmark::DoNotOptimize(out.data());
    }
    tqHuffman h;
    LoadInto(h, table);
    for (const std::size_t threads :
         {tqHuffmanPackThreads(static_cast<int>(in.size())), std::size_t{1}}) {
        const int packed = tqHuffmanEncodeOn(h, in.data(), static_cast<int>(in.size()), threads);
        if (static_cast<std::size_t>(packed) != out.size() ||
            std::memcmp(h.output.data, out.data(), out.size()) != 0) {
            state.SkipWithError("Encode differs from the reference packer");
        }
    }
    Report(state, in.size(), out.size(), c);
}

// The peer at hand: raw deflate (no checksum) with Huffman coding only, its
// own dynamic codes per block.
void BM_ZlibHuffmanOnly(benchmark::State& state, const Case* c) {
    const Bytes& in = InputFor(*c);
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_HUFFMAN_ONLY) != Z_OK) {
        state.SkipWithError("deflateInit2 failed");
        return;
    }
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    std::size_t packed = 0;
    for (auto _ : state) {
        deflateReset(&z);
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("deflate did not finish");
            break;
        }
        packed = out.size() - z.avail_out;
        benchmark::DoNotOptimize(out.data());
    }
    deflateEnd(&z);
    Report(state, in.size(), packed, nullptr);
}

// Takes --tq_mib=N and --tq_corpus=DIR out of argv before the library
// sees them.
bool TakeOwnFlags(int* argc, char** argv) {
    constexpr std::string_view kFlag = "--tq_mib=";
    constexpr std::string_view kCorpusFlag = "--tq_corpus=";
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kCorpusFlag.size()) == kCorpusFlag) {
            gCorpus = std::string(arg.substr(kCorpusFlag.size()));
            continue;
        }
        if (arg.substr(0, kFlag.size()) != kFlag) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string_view value = arg.substr(kFlag.size());
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), gMiB);
        if (ec != std::errc{} || ptr != value.data() + value.size() || gMiB == 0 ||
            gMiB > kMaxMiB) {
            std::fprintf(stderr, "tq_bench_encode: --tq_mib takes 1..%u\n",
                         static_cast<unsigned>(kMaxMiB));
            return false;
        }
    }
    *argc = kept;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!TakeOwnFlags(&argc, argv)) {
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::AddCustomContext("input_mib", std::to_string(gMiB));
    benchmark::AddCustomContext("zlib", zlibVersion());
    benchmark::AddCustomContext("corpus", gCorpus);
    benchmark::AddCustomContext("processors", std::to_string(std::thread::hardware_concurrency()));
    using Fn = void (*)(benchmark::State&, const Case*);
    const struct {
        const char* name;
        Fn fn;
    } packers[] = {
        {"Encode", BM_Encode},
        {"EncodeOneThread", BM_EncodeOneThread},
        {"EncodeFreshBuffer", BM_EncodeFreshBuffer},
        {"Reference", BM_Reference},
        {"ZlibHuffmanOnly", BM_ZlibHuffmanOnly},
    };
    for (const Case& c : kCases) {
        if (c.file && !CorpusHas(c)) {
            std::fprintf(stderr, "tq_bench_encode: %s missing; run bench/make_corpus.sh\n",
                         CorpusPath(c, ".bin").c_str());
        }
    }
    for (const auto& packer : packers) {
        for (const Case& c : kCases) {
            if (c.file && !CorpusHas(c)) {
                continue;
            }
            // zlib builds its own codes, so a second table changes nothing.
            if (packer.fn == BM_ZlibHuffmanOnly && c.extraBits != 0) {
                continue;
            }
            const std::string name = std::string(packer.name) + "/" + c.name;
            auto* b = benchmark::RegisterBenchmark(name.c_str(), packer.fn, &c);
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            if (packer.fn == BM_EncodeOneThread) {
                b->Arg(1);
            }
        }
    }
    // How packing scales with threads, on the first real file there is.
    for (const Case& c : kCases) {
        if (c.file && CorpusHas(c)) {
            const std::string name = std::string("EncodeThreads/") + c.name;
            auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_EncodeOneThread, &c);
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            const auto most = static_cast<std::int64_t>(std::thread::hardware_concurrency());
            for (std::int64_t threads = 1; threads < most; threads *= 2) {
                b->Arg(threads);
            }
            b->Arg(most);
            break;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
