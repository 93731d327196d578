/*
 * Turns the words of argv into one ordered list of options and operands, then answers questions
 * from that list. Read comes first: it resets the list and the status, sorts each word, and stops
 * at the first usage error or built-in help or version request. The queries scan the list again on
 * each call, and the strings they hand out from it point into argv, which must outlive them.
 * Refuse records the status and writes to the stream given to Read, while UsageError writes to
 * stderr and only returns the status for the caller to pass on.
 */
#include "tools/ArgReader.h"

#include <cstring>

#ifndef TQ_VERSION
#error "TQ_VERSION comes from the CMake project's version"
#endif
#ifndef TQ_PACKAGE
#error "TQ_PACKAGE comes from the CMake package name"
#endif

namespace {

// Compared by range, so neither the locale nor a negative char matters, as it would with
// std::isdigit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string tqProgramVersion(const char* program) {
    // The literals are joined at compile time, so both macros must expand to quoted strings.
    return std::string(program) + " (" TQ_PACKAGE ") " TQ_VERSION;
}

// Names must match in full: "verb" does not find "verbose". The result is the option's index in
// the syntax table, and the first of two equal names wins.
int tqArgReader::FindLong(const std::string& name) const {
    for (std::size_t i = 0; i < syntax_.options.size(); ++i) {
        if (name == syntax_.options[i].name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int tqArgReader::FindShort(char letter) const {
    for (std::size_t i = 0; i < syntax_.options.size(); ++i) {
        // A shortName of 0 means the option has no letter, so a zero letter must not match it.
        if (letter != 0 && syntax_.options[i].shortName == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The constant false lets Read print, set the status and stop in a single return statement.
bool tqArgReader::Refuse(std::FILE* err, const std::string& text) {
    std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", syntax_.program,
                 text.c_str(), syntax_.program);
    status_ = kUsage;
    return false;
}

int tqArgReader::UsageError(const std::string& text) const {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", syntax_.program,
                 text.c_str(), syntax_.program);
    return kUsage;
}

bool tqArgReader::Read(int argc, char* const* argv, std::FILE* out, std::FILE* err) {
    items_.clear();
    status_ = 0;
    bool optionsEnded = false;
    int operands = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // "-", "-5" and "-.5" are operands while "-v" and "--max" are not. An empty word is one
        // too. A digit therefore cannot serve as the first letter of a short option word.
        const bool operand = optionsEnded || arg[0] != '-' || arg[1] == '\0' ||
                             (arg[1] != '-' && (IsDigit(arg[1]) || arg[1] == '.'));
        if (operand) {
            // Tested before counting: with a maximum of 2, the third operand is refused. A
            // negative maximum sets no limit.
            if (syntax_.maxOperands >= 0 && operands == syntax_.maxOperands) {
                return Refuse(err, std::string("extra operand '") + arg + "'");
            }
            ++operands;
            items_.push_back({-1, arg});
            continue;
        }
        // Only the first "--" gets here; a later one already counts as an operand above.
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            // The split is at the first '=', so "--name=a=b" gives the value "a=b", and "--name="
            // gives an empty value, not a missing one.
            const char* eq = std::strchr(arg + 2, '=');
            const std::string name =
                eq != nullptr ? std::string(arg + 2, eq) : std::string(arg + 2);
            const int option = FindLong(name);
            // The table is searched first, so a program may define its own help or version option.
            // "--help=x" is not the built-in and ends as an unknown option.
            if (option < 0 && eq == nullptr && (name == "help" || name == "version")) {
                if (name == "help") {
                    std::fputs(syntax_.help, out);
                } else {
                    std::fprintf(out, "%s\n", tqProgramVersion(syntax_.program).c_str());
                }
                return false; // status 0
            }
            if (option < 0) {
                return Refuse(err, "unknown option '--" + name + "'");
            }
            const tqArgOption& o = syntax_.options[static_cast<std::size_t>(option)];
            if (!o.takesValue) {
                if (eq != nullptr) {
                    return Refuse(err, "option '--" + name + "' takes no value");
                }
                items_.push_back({option, nullptr});
            } else if (eq != nullptr) {
                items_.push_back({option, eq + 1});
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like, even "--" or another option, and
                // advancing i keeps it from being read again.
                items_.push_back({option, argv[++i]});
            } else {
                return Refuse(err, "option '--" + name + "' needs a value");
            }
            continue;
        }
        // One or more short options; the first that takes a value takes the
        // rest of the word, or the next word.
        for (const char* c = arg + 1; *c != '\0'; ++c) {
            const int option = FindShort(*c);
            if (option < 0 && *c == 'h') {
                std::fputs(syntax_.help, out);
                return false;
            }
            if (option < 0) {
                return Refuse(err, std::string("unknown option '-") + *c + "'");
            }
            if (!syntax_.options[static_cast<std::size_t>(option)].takesValue) {
                items_.push_back({option, nullptr});
                continue;
            }
            if (c[1] != '\0') {
                items_.push_back({option, c + 1});
            } else if (i + 1 < argc) {
                items_.push_back({option, argv[++i]});
            } else {
                return Refuse(err, std::string("option '-") + *c + "' needs a value");
            }
            // The value has used up the rest of the word. Going on would read its letters as
            // options: in "-qofile", with o taking a value, "file" belongs to o.
            break;
        }
    }
    // Checked only after the whole line is read, so --help works without the required operands.
    if (operands < syntax_.minOperands) {
        std::string text = "missing operand";
        if (operands > 0) {
            text += std::string(" after '") + Operands().back() + "'";
        }
        return Refuse(err, text);
    }
    return true;
}

std::vector<const char*> tqArgReader::Operands() const {
    std::vector<const char*> operands;
    for (const Item& item : items_) {
        if (item.option < 0) {
            operands.push_back(item.value);
        }
    }
    return operands;
}

// The option must be a valid table index, since its name is used in the message. A null answer
// leaves status() unchanged, so the caller has to return kUsage itself.
const char* tqArgReader::OperandOr(int option, std::size_t position, const char* what) const {
    const std::vector<const char*> operands = Operands();
    const char* value = Value(option);
    const tqArgOption& o = syntax_.options[static_cast<std::size_t>(option)];
    if (value != nullptr && operands.size() > position) {
        UsageError(std::string("give ") + what + " once, as an operand or by --" + o.name);
        return nullptr;
    }
    if (value != nullptr) {
        return value;
    }
    if (operands.size() > position) {
        return operands[position];
    }
    std::string text = "missing operand";
    if (!operands.empty()) {
        text += std::string(" after '") + operands.back() + "'";
    }
    UsageError(text + " (" + what + ")");
    return nullptr;
}

bool tqArgReader::Has(int option) const {
    for (const Item& item : items_) {
        if (item.option == option) {
            return true;
        }
    }
    return false;
}

const char* tqArgReader::Value(int option, const char* fallback) const {
    const char* value = fallback;
    for (const Item& item : items_) {
        if (item.option == option) {
            // There is no early exit, so the last occurrence wins. An option stored without a
            // value replaces the fallback with null.
            value = item.value;
        }
    }
    return value;
}
