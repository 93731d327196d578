// The table checker behind tq_table_check: reads a table file as the encoder
// does and prints what the encoder would silently do with it, one finding
// per line ("TABLE:LINE: fault|warning: ..."), then a summary; with an input
// also the bytes lost, the exact output size, the ratio line and the
// entropy. Loads the table into g_tqHuffman; cannot-read errors go to stderr.
#pragma once

#include <cstddef>

namespace tqtable {

constexpr int kCheckFault = 1; // a fault that loses or garbles data
constexpr int kCheckUsage = 2; // a file that cannot be read

// An input the caller has read whole (a file or a stream): its bytes and
// the name the report gives it. Nothing is owned.
struct CheckedInput {
    const unsigned char* data = nullptr;
    std::size_t size = 0; // at most 2 GiB - 1, as the encoder reads
    const char* name = "";
};

// 0 when the table is decodable and, with `input` (may be null), no byte of
// the input is lost; otherwise kCheckFault or kCheckUsage. `quiet` prints
// the faults only.
int CheckTable(const char* tableName, const CheckedInput* input, bool quiet);

} // namespace tqtable
