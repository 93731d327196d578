// tq_bench_decode: tqHuffDecoder::Decode beside the encoder's own packer,
// on one thread (the reference the decoder must reach) and on the threads
// tqHuffman::Encode takes, on real files of this machine, each corpus
// the files concatenated up to `--tq_mib=N` MiB (default 4), with the table
// that tq_make_hufftable writes for it, loaded by tqHuffman::LoadTable.
// Every decode is checked against its input once. Built with TQ_HUF0_DIR
// (a build of huff0, the four-stream Huffman coder, kept outside the tree),
// huff0's own packing and decoding loops run beside ours on the same bytes.
#include "app/HuffDecoder.h"
#include "app/Huffman.h"
#include "app/HuffmanPack.h"

#include <benchmark/benchmark.h>

#ifdef TQ_HUF0
#define HUF_STATIC_LINKING_ONLY
#include <huf.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Corpus size in MiB. TakeOwnFlags may change it, so main reads it only after that call.
std::uint32_t gMiB = 4;

// One set of input bytes with its loaded table and the packed form that Encode gave. The packed
// form is both the decoder's input and the reference the timed packer is compared with.
struct Corpus {
    std::string name;
    Bytes input;
    tqHuffman table;
    Bytes encoded;
};

// Owns the corpora until the process ends. The registered benchmarks keep raw pointers to them,
// which stay valid while the vector grows because each corpus is allocated on its own.
std::vector<std::unique_ptr<Corpus>> gCorpora;

#ifdef TQ_HUF0
// huff0 on the same input: one table for the whole input (its own, at most
// 11 bits, as it builds them), the input in its 128 KiB blocks, each packed
// as four streams (and as one for the packing-only rate). Tables are built
// once, outside the timed loops, as ours are.
struct Huf0 {
    std::vector<std::uint32_t> ctable = std::vector<std::uint32_t>(HUF_CTABLE_SIZE_U32(255) + 1);
    // Two decoding tables for the same code: x1 yields one byte per lookup, x2 up to two.
    std::vector<HUF_DTable> x1 = std::vector<HUF_DTable>(HUF_DTABLE_SIZE(HUF_TABLELOG_MAX));
    std::vector<HUF_DTable> x2 = std::vector<HUF_DTable>(HUF_DTABLE_SIZE(HUF_TABLELOG_MAX));
    std::vector<Bytes> blocks;
    std::size_t packed = 0;
    // Turns true only after the last block is packed. The constructor returns early on any
    // failure, and the benchmarks test this before they touch the tables or blocks.
    bool ok = false;

    HUF_CElt* CTable() { return reinterpret_cast<HUF_CElt*>(ctable.data()); }

    explicit Huf0(const Bytes& input) {
        unsigned count[256] = {};
        for (const unsigned char b : input) {
            ++count[b];
        }
        // Finds the highest byte value that occurs, which huff0 takes as the end of its alphabet.
        // Input whose largest byte is 'z' gives 122.
        unsigned top = 255;
        while (top > 0 && count[top] == 0) {
            --top;
        }
        // The result is either the longest code length actually used or an error code, so it must
        // be tested before it serves as a length below.
        const size_t log = HUF_buildCTable(CTable(), count, top, HUF_TABLELOG_DEFAULT);
        if (HUF_isError(log)) {
            return;
        }
        // The decoding tables are not built from the counts but from the packing table's written
        // form, so the code is written to this buffer once and read back twice.
        unsigned char header[512];
        const size_t headerSize =
            HUF_writeCTable(header, sizeof header, CTable(), top, static_cast<unsigned>(log));
        // huff0 expects the first cell to state the table's capacity before it fills the table.
        // The multiplier puts the value into the lowest and the highest byte: 11 would become
        // 0x0B00000B.
        x1[0] = (HUF_TABLELOG_MAX - 1) * 0x01000001u;
        x2[0] = HUF_TABLELOG_MAX * 0x01000001u;
        // The header size is tested first, because an error code must not reach the two readers as
        // a length.
        if (HUF_isError(headerSize) ||
            HUF_isError(HUF_readDTableX1(x1.data(), header, headerSize)) ||
            HUF_isError(HUF_readDTableX2(x2.data(), header, headerSize))) {
            return;
        }
        for (std::size_t at = 0; at < input.size(); at += HUF_BLOCKSIZE_MAX) {
            const std::size_t n = std::min<std::size_t>(HUF_BLOCKSIZE_MAX, input.size() - at);
            // At 11 bits a code, n bytes take at most 1.375 n, so twice the size plus a margin
            // leaves room for the four streams and their sizes.
            Bytes block(2 * n + 1024); // one table for all: a block may grow
            const size_t size = HUF_compress4X_usingCTable(block.data(), block.size(),
                                                           input.data() + at, n, CTable());
            // A size of 0 is huff0's answer for a block it did not pack. The decoding loop has no
            // path for a block stored as it is, so the whole input counts as refused.
            if (HUF_isError(size) || size == 0) {
                return;
            }
            block.resize(size);
            // Adds up the packed blocks only. The table header is left out, as our own packed size
            // leaves out the table file.
            packed += size;
            blocks.push_back(std::move(block));
        }
        ok = true;
    }
};

// Holds one entry per corpus and owns it for the benchmarks, which keep raw pointers as they do
// for gCorpora.
std::vector<std::unique_ptr<Huf0>> gHuf0;

// The counters every benchmark here reports, so that the CSV rows line up.
void Huf0Report(benchmark::State& state, const Corpus& c, const Huf0& h) {
    // The rate counts unpacked bytes, for packing and decoding alike, so the rows can be compared
    // directly. bits_per_byte is 8 for no gain: 3 MiB packed from 4 MiB gives 6.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(c.input.size()));
    state.counters["bits_per_byte"] =
        8.0 * static_cast<double>(h.packed) / static_cast<double>(c.input.size());
    state.counters["threads"] = 1;
}

void BM_Huf0Decode(benchmark::State& state, Corpus* c, Huf0* h, bool doubles) {
    if (!h->ok) {
        state.SkipWithError("huff0 refused the input");
        return;
    }
    // Sized once, outside the timed loop, so the loop measures neither allocation nor clearing.
    Bytes out(c->input.size());
    const HUF_DTable* table = doubles ? h->x2.data() : h->x1.data();
    // Decodes all blocks in order. A huff0 block does not record its unpacked size, so n must
    // repeat the split made by the constructor: full blocks, then the remainder.
    const auto run = [&] {
        std::size_t at = 0;
        for (const Bytes& block : h->blocks) {
            const std::size_t n = std::min<std::size_t>(HUF_BLOCKSIZE_MAX, out.size() - at);
            const size_t r = doubles
                                 ? HUF_decompress4X2_usingDTable(out.data() + at, n, block.data(),
                                                                 block.size(), table)
                                 : HUF_decompress4X1_usingDTable(out.data() + at, n, block.data(),
                                                                 block.size(), table);
            if (HUF_isError(r)) {
                return false;
            }
            at += n;
        }
        return true;
    };
    for (auto _ : state) {
        // The result is dropped here to keep the check out of the timing. The extra run after the
        // loop tests both the status and the bytes.
        run();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (!run() || out != c->input) {
        state.SkipWithError("huff0 decoded bytes differ from the input");
    }
    Huf0Report(state, *c, *h);
}

// Packing only, with the table built: one stream or huff0's four per block.
void BM_Huf0Pack(benchmark::State& state, Corpus* c, Huf0* h, bool four) {
    if (!h->ok) {
        state.SkipWithError("huff0 refused the input");
        return;
    }
    // Every block is packed over the one before it. The size reported at the end comes from the
    // constructor's four-stream blocks, for the one-stream variant too.
    Bytes out(HUF_COMPRESSBOUND(HUF_BLOCKSIZE_MAX));
    for (auto _ : state) {
        for (std::size_t at = 0; at < c->input.size(); at += HUF_BLOCKSIZE_MAX) {
            const std::size_t n = std::min<std::size_t>(HUF_BLOCKSIZE_MAX, c->input.size() - at);
            const size_t r = four
                                 ? HUF_compress4X_usingCTable(out.data(), out.size(),
                                                              c->input.data() + at, n, h->CTable())
                                 : HUF_compress1X_usingCTable(out.data(), out.size(),
                                                              c->input.data() + at, n, h->CTable());
            benchmark::DoNotOptimize(r);
        }
        benchmark::ClobberMemory();
    }
    Huf0Report(state, *c, *h);
}
#endif

// Sorted, so that a machine gives the same corpus every run.
std::vector<fs::path> Files(const fs::path& dir, bool (*pick)(const fs::path&)) {
    std::vector<fs::path> files;
    // With an error code a missing directory gives an empty list instead of an exception. The
    // empty corpus is then reported by MakeCorpus.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (pick(e.path()) && e.is_regular_file(ec)) {
            files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Append(const fs::path& file, Bytes& out, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Appends only what still fits: with a limit of 4 MiB and 3 MiB gathered, a 2 MiB file adds
    // its first 1 MiB. The inner minimum keeps the unsigned subtraction from wrapping.
    out.insert(out.end(), bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(
                                   std::min(bytes.size(), limit - std::min(limit, out.size()))));
}

// The files once over, then again until the corpus has its size.
Bytes Gather(const std::vector<fs::path>& files, std::size_t limit) {
    Bytes out;
    while (!files.empty() && out.size() < limit) {
        const std::size_t before = out.size();
        for (const fs::path& f : files) {
            Append(f, out, limit);
        }
        // A whole pass that added nothing means that the files are empty or unreadable, and
        // without this test the loop would never end.
        if (out.size() == before) {
            break;
        }
    }
    return out;
}

// Writes the input to disk, has the table tool make a table for it, loads that table and packs the
// input once. The corpus joins gCorpora only if all of this was reached, so a failed one is never
// benchmarked.
bool MakeCorpus(const std::string& name, Bytes input, const fs::path& work) {
    if (input.empty()) {
        std::fprintf(stderr, "tq_bench_decode: no files for the %s corpus\n", name.c_str());
        return false;
    }
    auto c = std::make_unique<Corpus>();
    c->name = name;
    c->input = std::move(input);
    const fs::path data = work / (name + ".bin");
    const fs::path table = work / (name + ".tbl");
    {
        // The inner scope closes the stream, and so flushes it, before the tool opens the file.
        std::ofstream out(data, std::ios::binary);
        out.write(reinterpret_cast<const char*>(c->input.data()),
                  static_cast<std::streamsize>(c->input.size()));
    }
    // The inner quotes keep paths with spaces in one piece when the shell splits the command.
    const std::string command =
        "\"" TQ_MAKE_HUFFTABLE "\" \"" + data.string() + "\" \"" + table.string() + "\"";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "tq_bench_decode: %s failed\n", command.c_str());
        return false;
    }
    c->table.LoadTable(table.string().c_str());
    // The size fits an int because TakeOwnFlags allows at most 256 MiB, which is 2^28 bytes.
    const int packed = c->table.Encode(c->input.data(), static_cast<int>(c->input.size()));
    const auto* begin = reinterpret_cast<const unsigned char*>(c->table.output.data);
    c->encoded.assign(begin, begin + packed);
    gCorpora.push_back(std::move(c));
    return true;
}

// Unlike Huf0Report this sets no thread count; both callers set their own, since it varies between
// their runs.
void Report(benchmark::State& state, const Corpus& c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(c.input.size()));
    state.counters["bits_per_byte"] =
        8.0 * static_cast<double>(c.encoded.size()) / static_cast<double>(c.input.size());
}

// The encoder's packer on `threads` threads; 0: as Encode picks them for
// this input (one per processor on inputs of several MiB).
void BM_Encode(benchmark::State& state, Corpus* c, std::size_t threads) {
    // Works on a coder of its own with a copy of the 256 entries, so the timed runs leave the
    // corpus's table and output alone.
    tqHuffman h;
    h.codes.Resize(256);
    std::memcpy(h.codes.data, c->table.codes.data, 256 * sizeof(tqHuffman::defTable));
    const int len = static_cast<int>(c->input.size());
    if (threads == 0) {
        // Replaces the 0 by the number chosen, so that the same value is used for packing and
        // shown in the counter.
        threads = tqHuffmanPackThreads(len);
    }
    int packed = 0;
    for (auto _ : state) {
        packed = tqHuffmanEncodeOn(h, c->input.data(), len, threads);
        benchmark::DoNotOptimize(h.output.data);
        benchmark::ClobberMemory();
    }
    // Checks the output of the last iteration. The sizes are compared first, so memcmp never reads
    // past the packed bytes.
    if (packed != static_cast<int>(c->encoded.size()) ||
        std::memcmp(h.output.data, c->encoded.data(), c->encoded.size()) != 0) {
        state.SkipWithError("the packed bytes differ from Encode's");
    }
    state.counters["threads"] = static_cast<double>(threads);
    Report(state, *c);
}

void BM_Decode(benchmark::State& state, Corpus* c, std::uint32_t chains, std::uint32_t threads) {
    tqHuffDecoder::Options options;
    options.chains = chains;
    options.threads = threads;
    tqHuffDecoder decoder(options);
    // For 0 the counter shows the number ThreadsFor names for this packed size, not the 0 itself.
    state.counters["threads"] =
        threads == 0 ? static_cast<double>(tqHuffDecoder::ThreadsFor(c->encoded.size()))
                     : static_cast<double>(threads);
    std::string why;
    // Building the decoder's tables happens once and stays out of the timing; a table it refuses
    // ends the benchmark with the decoder's own reason.
    if (!decoder.Build(c->table.codes.data, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    // Lives outside the loop so that its storage can be used again from one iteration to the next.
    Bytes out;
    const auto count = static_cast<std::int64_t>(c->input.size());
    for (auto _ : state) {
        decoder.Decode(c->encoded.data(), c->encoded.size(), count, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One more decode, untimed, because the loop ignores the status. Both the status and every
    // byte must agree with the input.
    const tqHuffDecoder::Result r =
        decoder.Decode(c->encoded.data(), c->encoded.size(), count, out);
    if (r.status != tqHuffDecoder::Status::kOk || out != c->input) {
        state.SkipWithError("the decoded bytes differ from the input");
    }
    Report(state, *c);
}

// Takes our flag out of argv and closes the gaps in place, keeping argv[0]. It must run before the
// benchmark library sees the arguments, which would report the flag as unrecognized. If the flag
// is repeated, the last value counts.
bool TakeOwnFlags(int* argc, char** argv) {
    constexpr std::string_view kFlag = "--tq_mib=";
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kFlag.size()) != kFlag) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string_view value = arg.substr(kFlag.size());
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), gMiB);
        // The end pointer catches trailing characters: "8x" parses as 8 but stops at the x and is
        // refused. An empty or negative value already fails in from_chars.
        if (ec != std::errc{} || ptr != value.data() + value.size() || gMiB == 0 || gMiB > 256) {
            std::fprintf(stderr, "tq_bench_decode: --tq_mib takes 1..256\n");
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
    const std::size_t limit = std::size_t{gMiB} << 20;
    std::error_code ec;
    // The size is part of the directory name, so runs with different sizes do not overwrite each
    // other's files.
    const fs::path work = fs::temp_directory_path() / ("tq-bench-decode-" + std::to_string(gMiB));
    fs::create_directories(work, ec);

    const auto any = [](const fs::path&) { return true; };
    const auto library = [](const fs::path& p) {
        // Matches anywhere in the name, to take in versioned names such as libz.so.1 as well.
        // Symbolic links to regular files pass the test in Files, so one library may be gathered
        // under several names.
        return p.filename().string().find(".so") != std::string::npos;
    };
    std::vector<fs::path> text = Files("/usr/share/common-licenses", any);
    std::vector<fs::path> copyrights;
    for (const fs::directory_entry& e : fs::directory_iterator("/usr/share/doc", ec)) {
        // Looks one level down, for a file of this name in each package directory; directories
        // without one are skipped.
        if (fs::is_regular_file(e.path() / "copyright", ec)) {
            copyrights.push_back(e.path() / "copyright");
        }
    }
    std::sort(copyrights.begin(), copyrights.end());
    text.insert(text.end(), copyrights.begin(), copyrights.end());
    const std::vector<fs::path> libraries = Files("/usr/lib/x86_64-linux-gnu", library);
    const std::vector<fs::path> bmp = {fs::path(TQ_SAMPLES_DIR) / "sample.bmp"};
    std::vector<fs::path> mixed;
    // Interleaves the lists so that even a small limit holds several kinds of data: the first
    // text, the first library and the bitmap, then text and library in turn, with the bitmap again
    // at i = 64. Once one list runs out, the other goes on alone.
    for (std::size_t i = 0; i < std::max(text.size(), libraries.size()); ++i) {
        if (i < text.size()) {
            mixed.push_back(text[i]);
        }
        if (i < libraries.size()) {
            mixed.push_back(libraries[i]);
        }
        if (i % 64 == 0) {
            mixed.push_back(bmp[0]);
        }
    }

    bool ok = MakeCorpus("text", Gather(text, limit), work);
    // The call stands before `&& ok` so that it runs even after a failure, and one start names
    // every corpus that cannot be made.
    ok = MakeCorpus("libraries", Gather(libraries, limit), work) && ok;
    ok = MakeCorpus("bmp", Gather(bmp, limit), work) && ok;
    ok = MakeCorpus("mixed", Gather(mixed, limit), work) && ok;
    if (!ok) {
        return 1;
    }
    benchmark::AddCustomContext("corpus_mib", std::to_string(gMiB));
    benchmark::AddCustomContext("processors", std::to_string(std::thread::hardware_concurrency()));
    for (const std::unique_ptr<Corpus>& c : gCorpora) {
        Corpus* corpus = c.get();
#ifdef TQ_HUF0
        gHuf0.push_back(std::make_unique<Huf0>(c->input));
        Huf0* huf0 = gHuf0.back().get();
        // The meaning of `variant` depends on the function: four streams instead of one for
        // packing, the x2 table instead of x1 for decoding.
        const struct {
            const char* name;
            void (*run)(benchmark::State&, Corpus*, Huf0*, bool);
            bool variant;
        } peers[] = {{"Huf0Pack1X", BM_Huf0Pack, false},
                     {"Huf0Pack4X", BM_Huf0Pack, true},
                     {"Huf0Decode4X1", BM_Huf0Decode, false},
                     {"Huf0Decode4X2", BM_Huf0Decode, true}};
        for (const auto& p : peers) {
            benchmark::RegisterBenchmark((std::string(p.name) + "/" + c->name).c_str(), p.run,
                                         corpus, huf0, p.variant)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
#endif
        // Encode (one thread) is the reference; EncodeAllThreads is what
        // the program does on this machine.
        const struct {
            const char* name;
            std::size_t threads;
        } encoders[] = {{"Encode", 1}, {"EncodeAllThreads", 0}};
        for (const auto& e : encoders) {
            // Wall-clock time is what counts here: the CPU time of the calling thread would miss
            // the work done on other threads.
            benchmark::RegisterBenchmark((std::string(e.name) + "/" + c->name).c_str(), BM_Encode,
                                         corpus, e.threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        // The first two rows differ only in chains and the others only in threads, so each effect
        // can be read by itself.
        const struct {
            const char* name;
            std::uint32_t chains;
            std::uint32_t threads;
        } decoders[] = {{"Decode", 4, 1},
                        {"DecodeOneChain", 1, 1},
                        {"DecodeTwoThreads", 4, 2},
                        {"DecodeFourThreads", 4, 4},
                        {"DecodeEightThreads", 4, 8},
                        {"DecodeAllThreads", 4, 0}}; // as tq_huff_decode runs
        for (const auto& d : decoders) {
            benchmark::RegisterBenchmark((std::string(d.name) + "/" + c->name).c_str(), BM_Decode,
                                         corpus, d.chains, d.threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The benchmarks run only now, when all corpora exist and every pointer handed out above is
    // final.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
