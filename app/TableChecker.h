// The table checker behind tq_table_check: reads a table file as the encoder
// does and prints what the encoder would silently do with it, one finding
// per line ("TABLE:LINE: fault|warning: ..."), then a summary; with an input
// also the bytes lost, the exact output size, the ratio line and the
// entropy. Loads the table into g_tqHuffman; cannot-read errors go to stderr.
#pragma once

namespace tqtable {

constexpr int kCheckFault = 1; // a fault that loses or garbles data
constexpr int kCheckUsage = 2; // a file that cannot be read

// 0 when the table is decodable and, with `inputName` (may be null), no byte
// of the input is lost; otherwise kCheckFault or kCheckUsage. `quiet` prints
// the faults only.
int CheckTable(const char* tableName, const char* inputName, bool quiet);

} // namespace tqtable
