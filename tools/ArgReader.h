// tqArgReader: the one command-line reader of the user programs (never the
// encoder's). GNU conventions: options before, between or after operands,
// --name=value beside --name value, short forms -q and -o FILE (or -oFILE,
// and bundles such as -qf), "--" ends the options, "-" is an operand (a
// stream), and so is a word that starts with "-" and a digit (a negative
// number). --help and --version are built in. The reader keeps pointers
// into argv and allocates only its item list.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct tqArgOption {
    const char* name; // the long name without its dashes: "quiet"
    char shortName;   // 'q', or 0 for none
    bool takesValue;
};

struct tqArgSyntax {
    const char* program; // "tq_table_check"
    const char* help;    // the whole --help text: usage line first, options after
    std::span<const tqArgOption> options;
    int minOperands = 0;
    int maxOperands = -1; // -1: any number
};

class tqArgReader {
public:
    // One word of the command line: an option (its table index, with its
    // value when it takes one) or an operand (option -1).
    struct Item {
        int option;
        const char* value;
    };

    explicit tqArgReader(const tqArgSyntax& syntax) : syntax_(syntax) {}

    // Reads argv[1..argc-1]. False when the program should stop with
    // status(): 0 after --help or --version (printed on `out`), 2 after a
    // usage error (one message line and the hint on `err`).
    bool Read(int argc, char* const* argv, std::FILE* out = stdout, std::FILE* err = stderr);
    int status() const { return status_; }

    // Every option and operand in command-line order.
    const std::vector<Item>& items() const { return items_; }
    std::vector<const char*> Operands() const;
    bool Has(int option) const;
    // The value of the last occurrence of `option`, or `fallback`.
    const char* Value(int option, const char* fallback = nullptr) const;

    // The operand at `position` (from 0), or the value of `option` that may
    // give it instead (-o FILE): exactly one of the two. Null after a usage
    // error on stderr naming `what` (status 2).
    const char* OperandOr(int option, std::size_t position, const char* what) const;

    // A usage error found by the program itself ("--count takes a byte
    // count"): prints "PROGRAM: TEXT" and the hint on stderr; returns 2.
    int UsageError(const std::string& text) const;

    static constexpr int kUsage = 2;

private:
    bool Refuse(std::FILE* err, const std::string& text);
    // The option of a long name or short letter, or -1.
    int FindLong(const std::string& name) const;
    int FindShort(char letter) const;

    tqArgSyntax syntax_;
    std::vector<Item> items_;
    int status_ = 0;
};

// "PROGRAM (PACKAGE) VERSION": the text of --version, from the build's one
// version (the CMake project's, also the package's).
std::string tqProgramVersion(const char* program);
