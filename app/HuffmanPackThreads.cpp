// [SECTION] Packing on several threads.
//
// The input is cut into blocks of up to kBlock bytes, which the threads
// take in order. A thread counts its block's bits, adds up the bits of the
// blocks before it as their threads publish them, and packs the block while
// the count has left it in its cache, straight into the output at its
// first bit: the input is read from memory once. The output is the doubled
// buffer that PackWords starts with; where the bits so far say it will not
// hold them all, the rest is counted first, as a whole, and then packed.
//
// Blocks meet inside a byte. A block's thread starts with the bits of that
// byte which come before it, taken from the codes of the bytes before the
// block, and writes the bytes from that byte up to, not including, the byte
// the next block starts on: each output byte is written, whole, by one
// thread. The last kTailBits or more of a block's bits go through a small
// buffer, since a store writes eight bytes and would reach the next block's.
#include "app/HuffmanPackThreads.h"

#include "app/HuffmanPack.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace tqpack {

namespace {

// The largest block: one on every thread stays within the shared cache.
constexpr std::size_t kBlock = std::size_t{1} << 18;
// A count not yet published, and the looks a waiting thread takes before it
// lets others run.
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kSpins = 1024;

// The code bits of `len` bytes, two at a time from a table of pair lengths
// (64 KiB): cheaper than a histogram, which would cost the threads about
// as much as the packing itself.
std::uint64_t PairBits(const std::uint8_t* pairLengths, const WordCode* singles,
                       const unsigned char* data, std::size_t len) {
    std::uint64_t sums[4] = {};
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint16_t both = 0;
            std::memcpy(&both, data + i + 2 * k, sizeof both);
            sums[k] += pairLengths[both];
        }
    }
    std::uint64_t bits = sums[0] + sums[1] + sums[2] + sums[3];
    for (; i + 2 <= len; i += 2) {
        std::uint16_t both = 0;
        std::memcpy(&both, data + i, sizeof both);
        bits += pairLengths[both];
    }
    if (i < len) {
        bits += singles[data[i]].length;
    }
    return bits;
}

// Runs job(i) for i in [0, count): count - 1 threads and the calling one.
// A thread the system refuses runs its job on the calling thread instead.
template <typename Job> void RunParts(std::size_t count, const Job& job) {
    std::vector<std::thread> threads;
    threads.reserve(count);
    std::vector<std::size_t> refused;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error&) {
            refused.push_back(i);
        }
    }
    job(std::size_t{0});
    for (const std::size_t i : refused) {
        job(i);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// The input's blocks and where their bits go.
struct Blocks {
    const Packer* packer = nullptr;
    const std::uint8_t* pairLengths = nullptr;
    const unsigned char* data = nullptr;
    std::size_t len = 0;
    std::size_t blockSize = 0;        // bytes of a block but the last
    std::size_t count = 0;            // blocks
    std::vector<std::uint64_t> bits;  // of each block
    std::vector<std::uint64_t> first; // bit where each block starts; count + 1 entries
    std::atomic<bool> failed{false};  // a block did not end where it was counted to

    std::size_t Begin(std::size_t k) const { return k * blockSize; }
    std::size_t Size(std::size_t k) const { return k + 1 == count ? len - Begin(k) : blockSize; }

    void Count(std::size_t k) {
        bits[k] = PairBits(pairLengths, packer->singles, data + Begin(k), Size(k));
    }

    // The last `n` (below 8) bits that the bytes before `at` encode to.
    std::uint64_t BitsBefore(std::size_t at, std::uint32_t n) const {
        std::uint64_t before = 0;
        std::uint32_t have = 0;
        while (have < n && at > 0) {
            const WordCode c = packer->singles[data[--at]];
            before |= std::uint64_t{c.code} << have;
            have += c.length;
        }
        return before;
    }

    // Packs block k, counted to bits [from, to), into `out` (`capacity`
    // bytes); on the last block also the final store.
    void Pack(std::size_t k, std::uint64_t from, std::uint64_t to, unsigned char* out,
              std::size_t capacity) {
        const bool last = k + 1 == count;
        // A block that ends in the byte it starts in writes nothing: the
        // next block writes that byte. Skipping it also keeps a run of bytes
        // without a code from being walked back over by every block in it.
        if (!last && from / 8 == to / 8) {
            return;
        }
        const unsigned char* in = data + Begin(k);
        const std::size_t size = Size(k);
        BitSink sink;
        sink.p = static_cast<std::size_t>(from / 8);
        sink.n = static_cast<std::uint32_t>(from % 8);
        sink.acc = BitsBefore(Begin(k), sink.n);
        std::size_t tail = 0;
        for (std::uint64_t tailBits = 0; !last && tail < size && tailBits < kTailBits;) {
            tailBits += packer->singles[in[size - ++tail]].length;
        }
        const std::size_t shared = last ? capacity : static_cast<std::size_t>(to / 8);
        Plan plan = packer->plan;
        if (PackRange(*packer, plan, in, size - tail, out, shared, sink) != size - tail) {
            failed = true;
            return;
        }
        if (last) {
            Store(out, sink);
            if (sink.p != to / 8) {
                failed = true;
            }
            return;
        }
        unsigned char packed[kTailBytes] = {};
        BitSink local = sink;
        local.p = 0;
        if (PackRange(*packer, plan, in + size - tail, tail, packed, kTailBytes, local) != tail) {
            failed = true;
            return;
        }
        Store(packed, local);
        if (sink.p + local.p != shared) {
            failed = true;
            return;
        }
        std::memcpy(out + sink.p, packed, local.p);
    }
};

// Sets first[] from block `from` on; returns the bytes the output needs.
std::uint64_t FirstBits(Blocks& blocks, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        blocks.first[k + 1] = blocks.first[k] + blocks.bits[k];
    }
    return 1 + blocks.first[to] / 8;
}

// Counts the blocks from `from` on, sizes the output for all of them and
// packs those blocks, the bytes before block `from` being complete. Returns
// L, 0 or -1 as PackWords does.
std::int64_t PackCounted(tq::List<char>& output, Blocks& blocks, std::size_t from,
                         std::size_t threads) {
    RunParts(threads, [&](std::size_t t) {
        for (std::size_t k = from + t; k < blocks.count; k += threads) {
            blocks.Count(k);
        }
    });
    const std::uint64_t need = FirstBits(blocks, from, blocks.count);
    if (need + kSlack > kMaxOutput) {
        if (need > kMaxOutput) {
            output.Resize(0);
            return 0;
        }
        return -1;
    }
    output.count = static_cast<std::int32_t>(blocks.first[from] / 8);
    if (need + kSlack > static_cast<std::uint64_t>(output.capacity)) {
        output.Reserve(static_cast<std::int32_t>(need + kSlack));
    }
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const auto capacity = static_cast<std::size_t>(output.capacity);
    RunParts(threads, [&](std::size_t t) {
        for (std::size_t k = from + t; k < blocks.count; k += threads) {
            blocks.Pack(k, blocks.first[k], blocks.first[k + 1], out, capacity);
        }
    });
    if (blocks.failed) {
        return -1;
    }
    output.count = static_cast<std::int32_t>(need);
    return output.count;
}

// Blocks are taken in order by whichever thread is free, so a thread the
// system slows down takes fewer. A block's first bit is the sum of the bits
// before it: the thread publishes its block's count, looks back over the
// blocks before its own, waiting only for those still being counted, and
// publishes the sum up to its block's end for the threads behind it.
class Turns {
public:
    explicit Turns(std::size_t blocks)
        : blocks_(blocks), counts_(new std::atomic<std::uint64_t>[blocks]),
          ends_(new std::atomic<std::uint64_t>[blocks]) {
        for (std::size_t k = 0; k < blocks; ++k) {
            counts_[k].store(kUnknown, std::memory_order_relaxed);
            ends_[k].store(kUnknown, std::memory_order_relaxed);
        }
    }

    // The next block, or the block count when none is left or the blocks
    // from a stop on are left to the caller.
    std::size_t Take() {
        const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
        return k < stop_.load(std::memory_order_relaxed) ? k : blocks_;
    }

    // Publishes block k's bits and sets *before to the bits before it;
    // false when block k is at or past a stop, where a block before it may
    // never be counted.
    bool Publish(std::size_t k, std::uint64_t bits, std::uint64_t* before) {
        counts_[k].store(bits, std::memory_order_release);
        std::uint64_t sum = 0;
        for (std::size_t j = k; j-- > 0;) {
            std::uint64_t end = ends_[j].load(std::memory_order_acquire);
            std::uint64_t count = kUnknown;
            for (std::uint32_t spins = 0; end == kUnknown; ++spins) {
                count = counts_[j].load(std::memory_order_acquire);
                if (count != kUnknown) {
                    break;
                }
                if (k >= stop_.load(std::memory_order_relaxed)) {
                    return false;
                }
                if (spins >= kSpins) {
                    std::this_thread::yield();
                }
                end = ends_[j].load(std::memory_order_acquire);
            }
            if (end != kUnknown) {
                sum += end;
                break;
            }
            sum += count;
        }
        ends_[k].store(sum + bits, std::memory_order_release);
        *before = sum;
        return true;
    }

    // Leaves the blocks from k on unpacked, for the caller to finish.
    void StopAt(std::size_t k) {
        std::size_t seen = stop_.load(std::memory_order_relaxed);
        while (k < seen && !stop_.compare_exchange_weak(seen, k)) {
        }
    }

    // After the threads are joined: the first block left unpacked (the
    // block count when none is), and where a packed block's bits end.
    std::size_t Stopped() const { return stop_.load(); }
    std::uint64_t End(std::size_t k) const { return ends_[k].load(); }

private:
    std::size_t blocks_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> stop_{blocks_};
    std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> ends_;
};

} // namespace

bool EveryCodeIsAByte(const WordCode* singles) {
    for (int b = 0; b < 256; ++b) {
        if (singles[b].length != 8) {
            return false;
        }
    }
    return true;
}

int ByteForByte(tq::List<char>& output, const WordCode* singles, const unsigned char* data,
                std::size_t len, std::size_t threads) {
    unsigned char bytes[256];
    for (int b = 0; b < 256; ++b) {
        bytes[b] = static_cast<unsigned char>(singles[b].code);
    }
    output.count = 0;
    output.Resize(static_cast<std::int32_t>(len + 1));
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const std::size_t parts = threads > 1 ? threads : 1;
    const unsigned char* map = bytes;
    RunParts(parts, [map, out, data, len, parts](std::size_t i) {
        // By value: stores through a char pointer could alias any captured
        // reference, which would then be reloaded for every byte.
        const std::size_t to = i + 1 == parts ? len : len / parts * (i + 1);
        std::size_t at = len / parts * i;
        // Eight bytes are read before any is stored: the input and the
        // output usually lie at the same offset within their pages, and a
        // load right behind a store to that offset waits for it.
        for (; at + 8 <= to; at += 8) {
            unsigned char bytes8[8];
            for (std::size_t k = 0; k < 8; ++k) {
                bytes8[k] = map[data[at + k]];
            }
            std::memcpy(out + at, bytes8, sizeof bytes8);
        }
        for (; at < to; ++at) {
            out[at] = map[data[at]];
        }
    });
    out[len] = 0;
    return output.count;
}

std::int64_t PackParallel(tq::List<char>& output, const Packer& packer, const unsigned char* data,
                          std::size_t len, std::size_t threads) {
    std::unique_ptr<std::uint8_t[]> pairLengths(new std::uint8_t[std::size_t{1} << 16]);
    for (std::uint32_t first = 0; first < 256; ++first) {
        for (std::uint32_t second = 0; second < 256; ++second) {
            const std::uint32_t index = std::endian::native == std::endian::little
                                            ? second << 8 | first
                                            : first << 8 | second;
            pairLengths[index] = static_cast<std::uint8_t>(packer.singles[first].length +
                                                           packer.singles[second].length);
        }
    }
    Blocks blocks;
    blocks.packer = &packer;
    blocks.pairLengths = pairLengths.get();
    blocks.data = data;
    blocks.len = len;
    // Inputs of less than a round of whole blocks get one block a thread.
    blocks.blockSize = std::min(kBlock, (len + threads - 1) / threads);
    blocks.count = (len + blocks.blockSize - 1) / blocks.blockSize;
    blocks.bits.assign(blocks.count, 0);
    blocks.first.assign(blocks.count + 1, 0);

    const std::uint64_t room = 2 * static_cast<std::uint64_t>(len);
    // Codes averaging 16 bits or more would soon stop the packing.
    if (room + kSlack > kMostDoubled || packer.meanBits >= 16) {
        return PackCounted(output, blocks, 0, threads);
    }
    output.count = 0;
    output.Resize(static_cast<std::int32_t>(room + kSlack));
    auto* out = reinterpret_cast<unsigned char*>(output.data);
    const auto capacity = static_cast<std::size_t>(output.capacity);

    Turns turns(blocks.count);
    auto work = [&](std::size_t) {
        for (;;) {
            const std::size_t k = turns.Take();
            if (k >= blocks.count) {
                return;
            }
            blocks.Count(k);
            std::uint64_t before = 0;
            if (!turns.Publish(k, blocks.bits[k], &before)) {
                return;
            }
            const std::uint64_t end = before + blocks.bits[k];
            blocks.first[k] = before;
            // Stop where the bits so far say that all of them will not fit
            // the buffer: need / done > room / len. Both products stay below
            // 2^63.
            const std::uint64_t need = 1 + end / 8;
            const std::uint64_t done = blocks.Begin(k) + blocks.Size(k);
            if (need > room || need * len > room * done) {
                turns.StopAt(k);
                return;
            }
            blocks.Pack(k, before, end, out, capacity);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (std::thread& w : workers) {
        w.join();
    }
    const std::size_t from = turns.Stopped();
    if (from < blocks.count) {
        return PackCounted(output, blocks, from, workers.size() + 1);
    }
    if (blocks.failed) {
        return -1;
    }
    output.count = static_cast<std::int32_t>(1 + turns.End(blocks.count - 1) / 8);
    return output.count;
}

} // namespace tqpack

// [SECTION] How many threads.

std::size_t tqHuffmanPackThreads(int len) {
    // Below this a thread costs more than it saves.
    constexpr std::size_t kMinParallelInput = std::size_t{4} << 20;
    constexpr std::size_t kMinPerThread = std::size_t{1} << 20;
    if (len < 0 || static_cast<std::size_t>(len) < kMinParallelInput) {
        return 1;
    }
    const std::size_t cores = std::thread::hardware_concurrency();
    const std::size_t most = static_cast<std::size_t>(len) / kMinPerThread;
    return std::max<std::size_t>(1, std::min(cores, most));
}
