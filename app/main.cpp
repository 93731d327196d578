// M31870265_Kodr TABLE INPUT OUTPUT: packs every input byte's code from the
// table, most significant bit first, into OUTPUT and prints the ratio.
// Exit status: 0 done; -1 (255) usage or input not found; 1 output failure.
#include "app/Huffman.h"
#include "app/OutputFile.h"
#include "engine/File.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWriteFailed = 1;

int Fail(const char* outputName, const char* reason) {
    std::fprintf(stderr, "M31870265_Kodr: cannot write output file '%s': %s\n", outputName, reason);
    return kWriteFailed;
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
