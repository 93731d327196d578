// M31870265_Kodr TABLE INPUT OUTPUT: packs every input byte's code from the
// table, most significant bit first, into OUTPUT and prints the ratio.
// Exit status: 0 done; -1 (255) usage or input not found; 1 output failure.
// A table that leaves input bytes without a code still encodes as it always
// has (those bytes are left out); a table that cannot be opened, gives no
// codes or has lines ending in LF alone gets one warning line on stderr.
#include "app/Huffman.h"
#include "app/OutputFile.h"
#include "engine/File.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kWriteFailed = 1;

int Fail(const char* outputName, const char* reason) {
    std::fprintf(stderr, "M31870265_Kodr: cannot write output file '%s': %s\n", outputName, reason);
    return kWriteFailed;
}

// Why the table file did not load, as far as the name itself tells.
const char* UnopenedReason(const char* name) {
    struct stat st {};
    if (::stat(name, &st) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a directory";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    if (static_cast<std::uintmax_t>(st.st_size) >
        static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max())) {
        return "it is larger than 2 GiB";
    }
    errno = 0;
    if (std::FILE* file = std::fopen(name, "rb")) {
        std::fclose(file);
        return "it cannot be read";
    }
    return errno != 0 ? std::strerror(errno) : "it cannot be read";
}

// Table lines end in CR LF; a lone LF ends none, so a table saved with LF
// alone reads as one long line.
const char* LineEndHint(const char* tableName) {
    tqFile* table = tqFileOpen(tableName);
    if (table == nullptr) {
        return "";
    }
    const char* text = table->begin;
    const int size = table->GetSize();
    bool loneLf = false;
    for (int i = 0; i < size && !loneLf; ++i) {
        loneLf = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    }
    delete table;
    return loneLf ? " (its lines end in LF alone; a table's lines end in CR LF)" : "";
}

// A run that warns must end as one that does not: a warning into a pipe
// whose reader has gone fails, it does not end the process by SIGPIPE.
class PipeSignalIgnored {
public:
    PipeSignalIgnored() {
#if defined(SIGPIPE)
        saved_ = std::signal(SIGPIPE, SIG_IGN);
#endif
    }
    ~PipeSignalIgnored() {
#if defined(SIGPIPE)
        if (saved_ != SIG_ERR) {
            std::signal(SIGPIPE, saved_);
        }
#endif
    }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
#if defined(SIGPIPE)
    void (*saved_)(int) = SIG_ERR;
#endif
};

// One line on stderr when the table leaves every input byte without a
// code, or looks saved with the wrong line ends. It looks at the 256 entries
// (and, for a table short of codes, at the table's text), never at the input:
// counting the input's bytes without a code took a pass over the input that
// made whole runs measurably slower with tables made for their input.
void WarnAboutTable(const char* tableName) {
    const PipeSignalIgnored noSignal;
    const tq::List<tqHuffman::defTable>& codes = g_tqHuffman.codes;
    if (codes.count == 0) {
        std::fprintf(stderr,
                     "M31870265_Kodr: warning: cannot open the table '%s': %s; every input byte "
                     "is left out\n",
                     tableName, UnopenedReason(tableName));
        return;
    }
    int codedCount = 0;
    for (int symbol = 0; symbol < 256 && symbol < codes.count; ++symbol) {
        codedCount += codes.data[symbol].length > 0 ? 1 : 0;
    }
    if (codedCount == 0) {
        std::fprintf(stderr,
                     "M31870265_Kodr: warning: the table '%s' gave no codes; every input byte is "
                     "left out%s\n",
                     tableName, LineEndHint(tableName));
        return;
    }
    if (codedCount == 256) {
        return;
    }
    if (const char* hint = LineEndHint(tableName); hint[0] != '\0') {
        std::fprintf(stderr,
                     "M31870265_Kodr: warning: the table '%s' gave codes for %d byte values "
                     "only%s; input bytes without a code are left out\n",
                     tableName, codedCount, hint);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("M31870265_Kodr.exe [huffmanTableFile] [inputFile] [outputFile]\r\n");
        std::printf(
            "EX:M31870265_Kodr.exe M31870265_HuffT.txt test1.bmp image1_ M31870265.huf\r\n");
        return -1;
    }

    g_tqHuffman.LoadTable(argv[1]);

    tqFile* input = tqFileOpen(argv[2]);
    if (input == nullptr) {
        std::printf("inputFile not found!\r\n");
        return -1;
    }
    const int len = input->GetSize();
    WarnAboutTable(argv[1]);
    const int packed =
        g_tqHuffman.Encode(reinterpret_cast<const unsigned char*>(input->begin), len);
    // Released before the output opens, so the output may be the input.
    delete input;

    if (packed <= 0) {
        return Fail(argv[3], "the encoded output would exceed 2 GiB");
    }
    int error = 0;
    if (!tqWriteOutputFile(argv[3], g_tqHuffman.output.data, static_cast<std::size_t>(packed),
                           &error)) {
        return Fail(argv[3], std::strerror(error));
    }

    // Formed in double, narrowed to float, printed widened again: the
    // float step shows in the digits (166.666672, not 166.666667).
    const auto ratio = static_cast<float>(static_cast<double>(len) / packed * 100.0);
    std::printf("M31870265:Compression_Ratio: %f %%\r\n", static_cast<double>(ratio));
    return 0;
}
