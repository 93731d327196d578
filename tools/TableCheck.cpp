// tq_table_check TABLE [INPUT]: reads TABLE as the encoder does and reports
// what the encoder would silently do with it (app/TableChecker.h); this
// file reads the command line and the input (kHelp).
#include "app/TableChecker.h"
#include "engine/File.h"
#include "tools/ArgReader.h"
#include "tools/RunProgram.h"
#include "tools/StdStreams.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "tq_table_check";

constexpr const char* kHelp =
    "usage: tq_table_check [OPTION]... TABLE [INPUT]\n"
    "Reads TABLE with M31870265_Kodr's loader and reports what the encoder would do\n"
    "with it: one finding per line (TABLE:LINE: fault|warning: ...), then a summary.\n"
    "With INPUT ('-' reads standard input) also the bytes the output would lose,\n"
    "the exact output size, the encoder's ratio line and the input's entropy.\n"
    "  -q, --quiet    print the faults only\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 decodable and, with INPUT, no byte lost; 1 a fault that loses\n"
    "or garbles data; 2 usage, or a file that cannot be read.\n";

enum Option { kQuiet };
constexpr tqArgOption kOptions[] = {{"quiet", 'q', false}};

} // namespace

static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, kOptions, 1, 2});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    const bool quiet = args.Has(kQuiet);
    const std::vector<const char*> names = args.Operands();
    const char* tableName = names[0];
    if (tqIsStdStream(tableName)) {
        return args.UsageError("the table is read twice and cannot be standard input");
    }
    // INPUT first: one that cannot be read fails before any report.
    std::vector<unsigned char> bytes;
    tqtable::CheckedInput input;
    if (names.size() == 2) {
        std::string reason;
        if (!tqReadWhole(names[1], bytes, reason)) {
            std::fprintf(stderr, "%s: cannot read the input %s: %s\n", kTool,
                         tqShownName(names[1]).c_str(), reason.c_str());
            return tqtable::kCheckUsage;
        }
        input = {bytes.data(), bytes.size(), tqIsStdStream(names[1]) ? "standard input" : names[1]};
    }
    // The checker says only that a table cannot be read; the system's reason
    // comes from here.
    tqFile* table = tqFileOpen(tableName);
    if (table == nullptr) {
        std::fprintf(stderr, "%s: cannot read the table '%s': %s\n", kTool, tableName,
                     tqWhyUnreadable(tableName).c_str());
        return tqtable::kCheckUsage;
    }
    delete table;
    return tqtable::CheckTable(tableName, names.size() == 2 ? &input : nullptr, quiet);
}

int main(int argc, char** argv) {
    return tqRunProgram(kTool, argc, argv, Run);
}
