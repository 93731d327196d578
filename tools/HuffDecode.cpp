// tq_huff_decode TABLE ENCODED OUTPUT: gives back the bytes an encoder
// run packed into ENCODED with the same TABLE (see kHelp). OUTPUT is
// written only after the whole stream decoded, through the encoder's own
// safe replacement, or to standard output for "-".
#include "app/HuffDecoder.h"
#include "app/Huffman.h"
#include "app/OutputFile.h"
#include "core/Memory.h"
#include "engine/File.h"
#include "tools/ArgReader.h"
#include "tools/Progress.h"
#include "tools/RunProgram.h"
#include "tools/StdStreams.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Exit status for each run-time failure: input, table, decode or write. Usage errors leave through
// tqArgReader instead.
constexpr int kFault = 1;
constexpr const char* kTool = "tq_huff_decode";

constexpr const char* kHelp =
    "usage: tq_huff_decode [OPTION]... TABLE ENCODED OUTPUT\n"
    "   or: tq_huff_decode [OPTION]... TABLE ENCODED -o OUTPUT\n"
    "Decodes ENCODED, an output of M31870265_Kodr made with TABLE, into OUTPUT.\n"
    "ENCODED '-' reads standard input, OUTPUT '-' writes standard output.\n"
    "  -o, --output=OUTPUT  OUTPUT given as an option\n"
    "  -n, --count=N   the original input's size in bytes: decode exactly N bytes\n"
    "      --longest   without --count, write the longest reading of an ambiguous\n"
    "                  end (trailing zero bits that may be padding or codes)\n"
    "  -f, --force     write binary data to a terminal\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "Without --count an end that reads as several sizes is an error: nothing is\n"
    "written unless --longest is given.\n"
    "Exit status: 0 decoded and written; 1 a file cannot be read, the table cannot\n"
    "be decoded, the stream is not an output of that table, its end is ambiguous,\n"
    "or OUTPUT cannot be written; 2 usage.\n";

// The enumerators stand in the order of the rows of kOptions, and Run names options by them, so a
// new option goes at the same place in both.
enum Option { kCount, kLongest, kForce, kOutput };
constexpr tqArgOption kOptions[] = {
    {"count", 'n', true},
    {"longest", 0, false},
    {"force", 'f', false},
    {"output", 'o', true},
};

// Accepts only a whole decimal number from 0 to the int32 maximum. "12k" parses as 12 but leaves
// ptr at the 'k' and is refused; "-1" parses and fails the range test. count may have been changed
// even when the result is false.
bool ParseCount(std::string_view text, std::int64_t& count) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    return ec == std::errc{} && ptr == text.data() + text.size() && !text.empty() && count >= 0 &&
           count <= std::numeric_limits<std::int32_t>::max();
}

// Splits a bit offset into byte and bit, counting from the most significant bit as the decoder
// does: offset 19 is shown as byte 2, bit 3. Returns kFault so that a case in Run can return the
// call directly.
int Fail(const std::string& encoded, const char* what, std::uint64_t offset,
         const std::string& notWritten) {
    std::fprintf(stderr,
                 "%s: %s: %s at bit offset %" PRIu64 " (byte %" PRIu64 ", bit %u from the top)%s\n",
                 kTool, encoded.c_str(), what, offset, offset / 8,
                 static_cast<unsigned>(offset % 8), notWritten.c_str());
    return kFault;
}

// The decode is one call: a ticker shows its seconds on a terminal.
class Ticker {
public:
    Ticker() : progress_(kTool, "decoding", 0) {
        if (tqIsTerminal(stderr)) {
            // Started in the constructor body, when all the members the lambda reaches through
            // `this` are already built.
            thread_ = std::thread([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                while (!done_) {
                    // Gives up the mutex while waiting, which lets Stop set done_. No predicate is
                    // needed: a timeout or a spurious wake just redraws, and the loop tests done_
                    // again.
                    wake_.wait_for(lock, std::chrono::milliseconds(100));
                    progress_.Show(0);
                }
                progress_.Finish();
            });
        }
    }
    ~Ticker() { Stop(); }
    // The running thread holds `this`, so a copy would leave it working on the old object.
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    // May be called more than once: Run calls it after the decode, and the destructor covers an
    // exception on the way there.
    void Stop() {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // thread's test of done_ and its wait, where it would be missed.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        // False when no thread was started or an earlier Stop has joined it; join() would throw
        // then.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    tqProgress progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

// Checks the arguments, then the table, then decodes in memory, and touches OUTPUT only once the
// status and the ambiguity test have passed. A new check belongs before the write, so that the "is
// not written" messages stay true.
static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, kOptions, 2, 3});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    // -1 stands for no --count. It reaches Decode unchanged, where a negative count means that the
    // end must be found from the padding.
    std::int64_t count = -1;
    if (const char* text = args.Value(kCount); text != nullptr && !ParseCount(text, count)) {
        return args.UsageError("--count takes a byte count, 0 to " +
                               std::to_string(std::numeric_limits<std::int32_t>::max()) +
                               ", not '" + text + "'");
    }
    const bool longest = args.Has(kLongest);
    const bool force = args.Has(kForce);
    const std::vector<const char*> names = args.Operands();
    const char* tableName = names[0];
    const char* encodedName = names[1];
    const char* outputName = args.OperandOr(kOutput, 2, "OUTPUT");
    if (outputName == nullptr) {
        return tqArgReader::kUsage;
    }
    const std::string shownOutput = tqShownName(outputName, true);
    const std::string notWritten = "; " + shownOutput + " is not written";
    if (tqIsStdStream(tableName)) {
        return args.UsageError("the table is read twice and cannot be standard input");
    }
    if (tqIsStdStream(outputName) && !force && tqIsTerminal(stdout)) {
        // Before any work: a long decode would end in the same refusal.
        std::fprintf(stderr,
                     "%s: refusing to write binary data to a terminal (-f forces it, or "
                     "redirect standard output)\n",
                     kTool);
        return kFault;
    }

    g_tqHuffman.LoadTable(tableName);
    // Build gets a bare pointer and reads one entry per byte value, so the size of the table has
    // to be checked before the call.
    if (g_tqHuffman.codes.count != 256) {
        std::fprintf(stderr, "%s: cannot read the table '%s': %s\n", kTool, tableName,
                     tqWhyUnreadable(tableName).c_str());
        return kFault;
    }
    // One thread per processor for streams of several MiB: the stretches
    // decode apart and join after.
    tqHuffDecoder::Options options;
    options.threads = 0;
    tqHuffDecoder decoder(options);
    std::string why;
    // Build refuses a table without codes, a code over 32 bits, and a code that equals or begins
    // another. With such a prefix the same bits could be read in two ways.
    if (!decoder.Build(g_tqHuffman.codes.data, &why)) {
        std::fprintf(stderr, "%s: %s: the table cannot be decoded: %s\n", kTool, tableName,
                     why.c_str());
        return kFault;
    }

    // A file through the encoder's own file layer (mapped when large), a
    // stream into memory.
    tqFile* encoded = nullptr;
    // Filled only for standard input. encoded stays null then, and that null selects this buffer
    // below.
    std::vector<unsigned char> streamed;
    if (tqIsStdStream(encodedName)) {
        std::string reason;
        if (!tqReadWhole(encodedName, streamed, reason)) {
            std::fprintf(stderr, "%s: cannot read standard input: %s\n", kTool, reason.c_str());
            return kFault;
        }
    } else if ((encoded = tqFileOpen(encodedName)) == nullptr) {
        std::fprintf(stderr, "%s: cannot read '%s': %s\n", kTool, encodedName,
                     tqWhyUnreadable(encodedName).c_str());
        return kFault;
    }
    // Borrowed from encoded or streamed, so both must live until the decode returns.
    const auto* data = encoded != nullptr ? reinterpret_cast<const unsigned char*>(encoded->begin)
                                          : streamed.data();
    const std::size_t size =
        encoded != nullptr ? static_cast<std::size_t>(encoded->GetSize()) : streamed.size();
    // With a count the output is decoded straight into memory of its size,
    // left uninitialised: each byte is written once, by the thread that
    // decoded it.
    std::vector<unsigned char> grown;
    // Set exactly when a count was given, which later tells which buffer holds the output. Even
    // for a count of 0, new[] returns a non-null pointer, so the test still holds.
    std::unique_ptr<unsigned char[]> counted;
    Ticker ticker;
    tqHuffDecoder::Result r;
    if (count >= 0) {
        counted.reset(new unsigned char[static_cast<std::size_t>(count)]);
        // Faulted in as the threads fill it: in huge pages where the host has them.
        tqAdviseLargeBlock(counted.get(), static_cast<std::size_t>(count));
        r = decoder.DecodeCounted(data, size, count, counted.get());
    } else {
        r = decoder.Decode(data, size, count, grown);
    }
    // Joins the ticker thread before any of the messages below go to stderr.
    ticker.Stop();
    const unsigned char* out = counted ? counted.get() : grown.data();
    // Without a count, Decode sets decoded to the longest reading and trims the buffer to it, so
    // --longest needs no further step.
    const auto outSize = static_cast<std::size_t>(r.decoded);
    // Kept for the kShort message, since the input is released before it is printed.
    const std::uint64_t totalBits = 8 * static_cast<std::uint64_t>(size);
    // Released before OUTPUT is written, so OUTPUT may be ENCODED.
    delete encoded;
    // Assigning an empty vector gives the memory back, where clear() would keep the capacity. data
    // must not be read after this.
    streamed = std::vector<unsigned char>();
    const std::string shownEncoded = tqShownName(encodedName);

    using Status = tqHuffDecoder::Status;
    // Only kOk goes on to the write; the other cases return kFault.
    switch (r.status) {
    case Status::kOk:
        break;
    // Decode gives the offset of the first bit of the code it was trying, not of the bit where the
    // trie had no branch.
    case Status::kNoCode:
        return Fail(shownEncoded, "the bits match no code of the table", r.bitOffset, notWritten);
    // Without a count, Decode reports this only if no code boundary within the last 8 bits has
    // zeros alone after it. Where one has, the unfinished code is taken for padding.
    case Status::kInsideCode:
        std::fprintf(stderr,
                     "%s: %s: ends inside a code that starts at bit offset %" PRIu64
                     " after %" PRIu64 " bytes%s\n",
                     kTool, shownEncoded.c_str(), r.bitOffset, r.decoded, notWritten.c_str());
        return kFault;
    // Arises only with a count: the stream ran out exactly on a code boundary. Without one, Decode
    // turns the same stop into kNoPadding.
    case Status::kShort:
        std::fprintf(stderr,
                     "%s: %s: ends at bit offset %" PRIu64 " after %" PRIu64
                     " bytes, --count asks for %" PRId64 "%s\n",
                     kTool, shownEncoded.c_str(), totalBits, r.decoded, count, notWritten.c_str());
        return kFault;
    // With 80 bits in the stream and the last wanted code ending at bit 70, 10 bits remain, more
    // than padding can be. Decode doesn't set bitOffset on every path to this status, so the
    // message shows none.
    case Status::kLonger:
        std::fprintf(stderr,
                     "%s: %s: more than the 8 padding bits follow the %" PRId64
                     " bytes of --count: the input was longer, or was packed with another "
                     "table%s\n",
                     kTool, shownEncoded.c_str(), count, notWritten.c_str());
        return kFault;
    // The offset is that of the last 1 bit in the stream, which need not be the first one in the
    // padding.
    case Status::kBadPadding:
        return Fail(shownEncoded, "a padding bit after the last code is 1", r.bitOffset,
                    notWritten);
    // Arises only without a count. An empty ENCODED ends here too, as it has no bit that could be
    // padding.
    case Status::kNoPadding:
        std::fprintf(stderr,
                     "%s: %s: the last code ends at the end of the file, without "
                     "the 1 to 8 zero bits the encoder pads with: the file was cut short or "
                     "packed with another table%s\n",
                     kTool, shownEncoded.c_str(), notWritten.c_str());
        return kFault;
    case Status::kTooLarge:
        std::fprintf(stderr,
                     "%s: %s: decodes to more than 2 GiB, more than the encoder "
                     "takes%s\n",
                     kTool, shownEncoded.c_str(), notWritten.c_str());
        return kFault;
    }

    // Example: 80 bits, the last 1 at bit 73, the zero code "00" and code boundaries at 74, 76, 78
    // and 80. The one at 80 leaves no padding and is dropped, so fewest is the size at 74, most is
    // 2 higher and zeroBits is 6.
    const bool ambiguous = count < 0 && r.fewest != r.most;
    if (ambiguous) {
        // These extra codes are all the same one: a table without prefix conflicts has at most one
        // code made of zeros, which zeroCode() and zeroSymbol() describe.
        const std::uint64_t codes = r.most - r.fewest;
        char what[512];
        std::snprintf(what, sizeof what,
                      "%s ends in %" PRIu64 " zero bits that are padding or up to %" PRIu64
                      " code%s \"%s\" of byte %d: the input may have had %" PRIu64 " to %" PRIu64
                      " bytes; --count with the input's size settles it",
                      shownEncoded.c_str(), r.zeroBits, codes, codes == 1 ? "" : "s",
                      decoder.zeroCode().c_str(), decoder.zeroSymbol(), r.fewest, r.most);
        if (longest) {
            std::fprintf(stderr, "%s: note: %s; wrote the longest reading, %" PRIu64 " bytes\n",
                         kTool, what, r.decoded);
        } else {
            std::fprintf(stderr, "%s: ambiguous end: %s%s (--longest writes the longest reading)\n",
                         kTool, what, notWritten.c_str());
        }
        if (!longest) {
            return kFault;
        }
    }
    if (tqIsStdStream(outputName)) {
        if (!tqWriteWhole(kTool, outputName, out, outSize, true, force)) {
            return kFault;
        }
    } else {
        int error = 0;
        if (!tqWriteOutputFile(outputName, out, outSize, &error)) {
            std::fprintf(stderr, "%s: cannot write output file '%s': %s\n", kTool, outputName,
                         std::strerror(error));
            return kFault;
        }
    }
    // With a count, a last code that ends on the final bit is accepted, so this is a note and the
    // exit status stays 0. Without a count, the same end can't be taken as the input's.
    if (count >= 0 && r.zeroBits == 0) {
        std::fprintf(stderr,
                     "%s: note: %s has no padding bits after the last code; the "
                     "encoder always adds 1 to 8\n",
                     kTool, shownEncoded.c_str());
    }
    return 0;
}

int main(int argc, char** argv) {
    return tqRunProgram(kTool, argc, argv, Run);
}
