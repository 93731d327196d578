// tq_particles: the framework's particle system made visible. Builds an
// emitter and forces by type name through the registers, emits particles,
// steps them with the forces and draws where they end up (see kHelp).
#include "core/ChunkBuffer.h"
#include "core/Vec3.h"
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/Register.h"
#include "particles/Value.h"
#include "tools/ArgReader.h"
#include "tools/ParticlePlot.h"
#include "tools/ParticleView.h"
#include "tools/Progress.h"
#include "tools/RunProgram.h"
#include "tools/StdStreams.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "tq_particles";

// The limits and defaults quoted in this text are plain words, not taken from the code: the
// 10000000 of kMaxCount, the defaults in Settings, the seed's 4294967295 and the 86400 seconds
// checked in Run. Changing one of those means changing it here as well.
constexpr const char* kHelp =
    "usage: tq_particles [OPTION]... [--emitter TYPE [PROP=VALUE]...]\n"
    "                    [--force TYPE [PROP=VALUE]...]...\n"
    "Makes an emitter and forces of the tq particle system by type name, emits\n"
    "particles at the origin, steps them with the forces and prints where they end\n"
    "up; --png draws them (top and side view). Type and property names match in\n"
    "any letter case; each PROP=VALUE sets a property of the emitter or force named\n"
    "last before it.\n"
    "  a scalar   a number, or numbers joined by + - * / worked out from left to\n"
    "             right: Radius=1/2, Width=2.5, Width=1e3 (no sign in an exponent)\n"
    "  a vector   three numbers separated by blanks: Normal=\"0 0 1\"\n"
    "      --list          every emitter and force type, its properties and defaults\n"
    "      --emitter=TYPE  where particles are placed\n"
    "      --force=TYPE    a force applied at every step (any number, in order)\n"
    "  -n, --count=N       particles to emit, 0 to 10000000 (default 2000)\n"
    "      --steps=T       time steps to take, 0 to 10000000 (default 0)\n"
    "      --dt=S          length of a step (default 0.02)\n"
    "      --seed=N        seed of the random generator, 0 to 4294967295 (default:\n"
    "                      one drawn at start-up; --save keeps it)\n"
    "      --png=FILE      draw the particles ('-' writes standard output)\n"
    "      --save=FILE     write the emitter's record, each force's and the run's\n"
    "                      settings (count, steps, dt, seed)\n"
    "      --load=FILE     read what --save wrote; --load alone repeats the run,\n"
    "                      options given beside it take precedence\n"
    "      --window        show the particles live, one step of --dt per frame:\n"
    "                      Space pauses, S steps while paused, R restarts, the\n"
    "                      mouse orbits, the wheel zooms, Escape closes; --png then\n"
    "                      writes the last frame shown; needs a display\n"
    "      --seconds=N     with --window: close it after N seconds (1 to 86400)\n"
    "  -f, --force-write   write a picture to a terminal\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "Exit status: 0 done; 1 an unknown type or property, a value that is refused\n"
    "or that leaves particles not finite, a record file that cannot be read or\n"
    "holds an invalid record, a file that cannot be written, --window without a\n"
    "display; 2 usage.\n";

// Each value is also an index: Run looks up kOptions[option].name for its messages and flags
// options in given[option]. The order must therefore match kOptions entry for entry, and
// kForceWrite must stay last because it sizes the given array.
enum Option {
    kList,
    kEmitter,
    kForce,
    kCount,
    kSteps,
    kDt,
    kSeed,
    kPng,
    kSave,
    kLoad,
    kWindow,
    kSeconds,
    kForceWrite
};
// Per entry: the long name, the one-letter form or 0 for none, and whether the option takes a
// value. An entry added here needs its enumerator at the same position in Option.
constexpr tqArgOption kOptions[] = {
    {"list", 0, false},          {"emitter", 0, true}, {"force", 0, true},   {"count", 'n', true},
    {"steps", 0, true},          {"dt", 0, true},      {"seed", 0, true},    {"png", 0, true},
    {"save", 0, true},           {"load", 0, true},    {"window", 0, false}, {"seconds", 0, true},
    {"force-write", 'f', false},
};

// The run's settings record, after the forces': its type name, then count,
// steps, dt and seed, 32 bits each, little-endian.
constexpr const char* kRunRecord = "tq_particles.run";
// Bounds both the particle count and the step count, on the command line and in a loaded record.
// It fits in 32 bits, so the casts to std::uint32_t in Save lose nothing.
constexpr long long kMaxCount = 10000000;

// count and steps are held wider than their 32-bit record fields so that their product can be
// computed before it is checked: at the limits it is 10000000 * 10000000 = 1e14, far past 32 bits.
struct Settings {
    long long count = 2000;
    long long steps = 0;
    float dt = 0.02f;
    std::uint32_t seed = 0;
};

// Gives back 1, the help text's status for a failure, so a caller can report and leave in one
// statement. Helpers that return its result use 0 for success, which lets Run test them with "if
// (const int status = ...)".
int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

// Owns the emitter and the forces for the whole run; Run's target pointers and the list handed to
// the view only borrow them. The order of forces matters: it is the order they are applied in at
// each step and the order Save writes them in.
struct Scene {
    std::unique_ptr<tqEmitter> emitter;
    std::vector<std::unique_ptr<tqForce>> forces;
};

// Names read from a file may hold any byte: those that would upset a
// terminal are shown as \xNN.
std::string Quoted(const char* text) {
    std::string out = "'";
    for (const char* c = text; *c != '\0'; ++c) {
        // Without the unsigned cast a byte such as 0xE9 could be a negative char, and %02x would
        // print it widened to ffffffe9. As written it becomes \xe9, and an escape byte 0x1B
        // becomes \x1b.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += *c;
        }
    }
    return out + "'";
}

std::string JoinNames(const tqRegister& reg) {
    std::string out;
    for (int i = 0; i < reg.names.count; ++i) {
        out += (i > 0 ? ", " : "") + std::string(reg.names.data[i]);
    }
    return out;
}

// The property names of a table, for error messages.
std::string JoinTable(const char* const* names, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? ", " : "") + std::string(names[i]);
    }
    return out.empty() ? "none" : out;
}

// "Name=value" split at the first '='; false without one.
bool SplitSetting(const char* arg, std::string& name, std::string& value) {
    const char* eq = std::strchr(arg, '=');
    // An empty name ("=5") is refused here, but an empty value is let through: "Radius=" yields ""
    // and fails later in ScalarText or VectorText. Only the first '=' splits, so "a=b=c" gives the
    // name a and the value b=c.
    if (eq == nullptr || eq == arg) {
        return false;
    }
    name.assign(arg, eq);
    value.assign(eq + 1);
    return true;
}

// Emitters have no lookup by name of their own: the index is found here,
// without regard to letter case as for forces.
const char* SetEmitterProperty(tqEmitter& emitter, const char* name, char* text) {
    int count = 0;
    const char* const* names = emitter.GetPropertyNames(count);
    for (int i = 0; names != nullptr && i < count; ++i) {
        if (NameEqualsNoCase(names[i], name)) {
            // Hands back the text the property reports after the change. SetSetting has already
            // found the name in the same table, so there a null can only come from SetProperty
            // itself.
            return emitter.SetProperty(i, text);
        }
    }
    return nullptr;
}

// The text a property reports after it is set: every number within a
// float's range, or the value would turn every position into NaN.
bool FloatNumbers(const char* text) {
    for (const char* at = text; *at != '\0';) {
        char* end = nullptr;
        // Read as a double so that a number past a float's range can still be compared: in "0 0
        // 1e39" the third number is parsed as 1e39, exceeds about 3.4e38 and makes the result
        // false. Where no number starts, the scan moves on one character, so separators and words
        // are passed over.
        const double number = std::strtod(at, &end);
        if (end == at) {
            // The comparison is written as a negated <= because a NaN fails every comparison:
            // !(NaN <= max) is true, so NaN is refused together with the infinities. Turning it
            // into > would let NaN pass.
            ++at;
        } else if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            return false;
        } else {
            at = end;
        }
    }
    return true;
}

// Every value GetProperty reports, in index order. A class may report more
// values than it has names (the acceleration gives its vector per
// component); those are joined to its one property.
template <class Object> std::string Describe(Object& object) {
    int count = 0;
    const char* const* names = object.GetPropertyNames(count);
    std::vector<std::string> values;
    // Collects texts until GetProperty returns null, with 16 as an upper bound. The property count
    // cannot be the limit, because a class may report more values than names. Each text is copied
    // into a string before the next call, so nothing depends on how long the returned pointer
    // stays valid.
    for (int i = 0; i < 16; ++i) {
        int width = 0;
        const char* text = object.GetProperty(i, width);
        if (text == nullptr) {
            break;
        }
        values.emplace_back(text);
    }
    // With one name and the values "0", "0" and "-9.8", the list shrinks to the single text "0 0
    // -9.8", which the loop below then pairs with names[0].
    if (count == 1 && values.size() > 1) {
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) {
            joined += (i > 0 ? " " : "") + values[i];
        }
        values.assign(1, joined);
    }
    std::string out;
    for (int i = 0; names != nullptr && i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        out += (i > 0 ? ", " : "") + std::string(names[i]) +
               (at < values.size() ? " = " + values[at] : " (no text form)");
    }
    return out.empty() ? "no properties" : out;
}

void List() {
    std::printf("emitters:\n");
    for (int i = 0; i < g_tqEmitterRegister.names.count; ++i) {
        // The type is created only to read its defaults back through Describe; the instance is
        // destroyed at the end of each turn and never reaches the scene.
        std::unique_ptr<tqEmitter> e(g_tqEmitterRegister.Create(g_tqEmitterRegister.names.data[i]));
        std::printf("  %-8s %s\n", e->TypeName(), Describe(*e).c_str());
    }
    std::printf("forces:\n");
    for (int i = 0; i < g_tqForceRegister.names.count; ++i) {
        std::unique_ptr<tqForce> f(g_tqForceRegister.Create(g_tqForceRegister.names.data[i]));
        std::printf("  %-8s %s\n", f->TypeName(), Describe(*f).c_str());
    }
}

// [SECTION] property texts

// One number as the scalar reader takes it whole: digits with an optional
// point and an optional unsigned exponent (a sign after the 'e' would be
// read as an operator: 1e-3 is 0.001 - 3).
const char* ScalarNumber(const char* at) {
    // Returns the position just after the number, or null if none starts here. For "2.5*3" the
    // result points at the '*', which lets ScalarText go on from there.
    const char* digits = at;
    while (*at >= '0' && *at <= '9') {
        ++at;
    }
    // At least one digit is needed on either side of the point: "5.", ".5" and "5" pass, a lone
    // "." does not.
    bool any = at != digits;
    if (*at == '.') {
        const char* fraction = ++at;
        while (*at >= '0' && *at <= '9') {
            ++at;
        }
        any = any || at != fraction;
    }
    if (!any) {
        return nullptr;
    }
    if (*at == 'e' || *at == 'E') {
        const char* exponent = ++at;
        while (*at >= '0' && *at <= '9') {
            ++at;
        }
        // An 'e' must be followed directly by a digit. "1e3" is taken whole, while "1e-3" and "1e"
        // give null, so the whole text is refused rather than cut at the 'e'.
        if (at == exponent) {
            return nullptr;
        }
    }
    return at;
}

// A scalar property's text: a number, or numbers joined by + - * / with a
// sign only at the very start.
bool ScalarText(const char* text) {
    // Alternates between number and operator until the text ends right after a number. "1/2" reads
    // 1, '/', 2 and is accepted; "1/" and "2*-3" are refused because no number follows the
    // operator, and so is an empty text.
    const char* at = text;
    if (*at == '+' || *at == '-') {
        ++at;
    }
    for (;;) {
        at = ScalarNumber(at);
        if (at == nullptr) {
            return false;
        }
        if (*at == '\0') {
            return true;
        }
        if (std::strchr("+-*/", *at) == nullptr) {
            return false;
        }
        ++at;
    }
}

// A vector property's text: exactly three decimal numbers separated by
// blanks, each one read whole.
bool VectorText(const char* text) {
    int numbers = 0;
    for (const char* at = text;;) {
        while (*at == ' ' || *at == '\t') {
            ++at;
        }
        if (*at == '\0') {
            // Blanks before, between and after the numbers are skipped, so the count is judged
            // only once the text is used up. An empty text arrives here with 0 numbers and is
            // refused, as are two or four.
            return numbers == 3;
        }
        const char* start = at;
        if (*at == '+' || *at == '-') {
            ++at;
        }
        const char* digits = at;
        while ((*at >= '0' && *at <= '9') || *at == '.') {
            ++at;
        }
        if ((*at == 'e' || *at == 'E') && at != digits) {
            ++at;
            // Unlike in a scalar, the exponent may carry a sign, since a vector's text has no
            // operators: "1e-3 0 0" is accepted.
            if (*at == '+' || *at == '-') {
                ++at;
            }
            while (*at >= '0' && *at <= '9') {
                ++at;
            }
        }
        // strtod agrees on where the number ends: "1.2.3" or "1e" is no number.
        char* end = nullptr;
        // Only the end position is used. The hand scan and strtod limit each other: strtod alone
        // would take "nan", "inf" or "0x10", but the scan finds no digits in the first two and
        // stops after the 0 of the third, so the positions differ and the text is refused.
        std::strtod(start, &end);
        if (at == digits || end != at || (*at != '\0' && *at != ' ' && *at != '\t')) {
            return false;
        }
        ++numbers;
    }
}

// Whether property `index` holds a vector: its width hint says so, or the
// class reports more values than it has names (one vector per component).
template <class Object> bool IsVector(Object& object, int index, int count) {
    int width = 0;
    if (object.GetProperty(index, width) == nullptr) {
        return false;
    }
    if (width == tqValue::kVectorWidth) {
        return true;
    }
    int more = 0;
    // Asks for a value at index 1 although the class names only one property. If there is one, the
    // single property is a vector split into its components.
    return count == 1 && object.GetProperty(1, more) != nullptr;
}

// [SECTION] the scene

// A registered type by name in any letter case: the register's own
// spelling, or null.
const char* TypeNamed(const tqRegister& reg, const char* name) {
    // Returning the register's spelling lets Run pass Create a name exactly as registered,
    // whatever case the user typed. Load does not come through here and gives Create the name as
    // it stands in the record.
    for (int i = 0; i < reg.names.count; ++i) {
        if (NameEqualsNoCase(reg.names.data[i], name)) {
            return reg.names.data[i];
        }
    }
    return nullptr;
}

// Every value the object reports within a float's range: a record may
// hold NaN or infinity where the command line would refuse them.
template <class Object> std::string NonFiniteProperty(Object& object) {
    int count = 0;
    const char* const* names = object.GetPropertyNames(count);
    for (int i = 0; i < 16; ++i) {
        int width = 0;
        const char* text = object.GetProperty(i, width);
        if (text == nullptr) {
            break;
        }
        // Stops at the first value out of range and returns it as "name = text" for the message;
        // an empty string means every reported value passed. Properties without a text form end
        // the loop and are not looked at.
        if (!FloatNumbers(text)) {
            // Values past the names belong to the one property they split.
            const char* name =
                names == nullptr || count == 0 ? "a property" : names[i < count ? i : 0];
            return std::string(name) + " = " + text;
        }
    }
    return "";
}

// Sets PROP=VALUE on `object`: its text checked first, against the forms
// the property's reader takes whole, then the value it reports.
template <class Object, class Setter> int SetSetting(Object& object, const char* arg, Setter set) {
    // Checks run from the outside in: the PROP=VALUE shape, the name, whether the property has a
    // text form at all, the form of the value, and last the value reported after setting. The
    // object is not touched until the form has passed. The result is 0, or the status of the
    // message already printed.
    std::string name;
    std::string value;
    if (!SplitSetting(arg, name, value)) {
        return Fail("expected PROP=VALUE after " + std::string(object.TypeName()) + ", got " +
                    Quoted(arg));
    }
    int count = 0;
    const char* const* names = object.GetPropertyNames(count);
    int index = -1;
    for (int k = 0; names != nullptr && k < count; ++k) {
        if (NameEqualsNoCase(names[k], name.c_str())) {
            index = k;
            break;
        }
    }
    const std::string type = object.TypeName();
    if (index < 0) {
        return Fail(type + " has no property " + Quoted(name.c_str()) +
                    " (it has: " + JoinTable(names, count) + ")");
    }
    int width = 0;
    if (object.GetProperty(index, width) == nullptr) {
        return Fail(type + ": " + Quoted(names[index]) +
                    " has no text form; give it in a record (--load)");
    }
    const std::string setting = type + ": " + name + "=" + value;
    // The kind of property decides which form is expected, because the two exclude each other: "0
    // 0 1" is no scalar text, and "1/2" is no vector text.
    if (IsVector(object, index, count)) {
        if (!VectorText(value.c_str())) {
            return Fail(setting + " is not a vector: give three numbers separated by blanks, " +
                        "such as " + names[index] + "=\"0 0 1\"");
        }
    } else if (!ScalarText(value.c_str())) {
        // Only chooses an extra hint for the message. 1e-3 is ordinary notation elsewhere, so a
        // user who writes it is told why it is refused here and to write 0.001.
        const bool signedExponent =
            value.find("e-") != std::string::npos || value.find("e+") != std::string::npos ||
            value.find("E-") != std::string::npos || value.find("E+") != std::string::npos;
        return Fail(setting + " is not a scalar: give a number, or numbers joined by + - * / " +
                    "worked out from left to right, such as 1/2 or 2.5" +
                    (signedExponent ? " (an exponent takes no sign: write 0.001, not 1e-3)" : ""));
    }
    // The setters take a writable char*, so they get a terminated copy of their own and the const
    // argument text is never handed to them.
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    const char* now = set(object, name.c_str(), text.data());
    // A well-formed text can still work out to something unusable: 1e30*1e30 passes ScalarText,
    // but the product of 1e60 does not fit a float. That shows only in the value reported back, so
    // the property is set first and judged afterwards; a refusal ends the run.
    if (now == nullptr || !FloatNumbers(now)) {
        return Fail(setting + " is out of range");
    }
    return 0;
}

// The run's settings from its record; false for one out of range.
bool ReadSettings(tqChunkBuffer& buffer, Settings& settings) {
    std::uint32_t count = 0;
    std::uint32_t steps = 0;
    float dt = 0;
    std::uint32_t seed = 0;
    // Reads fields in the order Save writes them, stopping at the first that fails. They go into
    // locals, so settings keeps its earlier values when the record is refused. The negated <=
    // turns down a NaN dt as well as an infinite one; any 32-bit seed is valid.
    if (!buffer.SkipName() || !buffer.ReadU32(count) || !buffer.ReadU32(steps) ||
        !buffer.ReadFloat(dt) || !buffer.ReadU32(seed) || count > kMaxCount || steps > kMaxCount ||
        !(std::fabs(dt) <= std::numeric_limits<float>::max())) {
        return false;
    }
    settings = {count, steps, dt, seed};
    return true;
}

// The emitter's record first, then the forces', then optionally the run's
// settings, as --save writes them.
int Load(const char* path, Scene& scene, Settings& settings, bool& hasSettings) {
    std::vector<unsigned char> bytes;
    std::string reason;
    if (!tqReadWhole(path, bytes, reason)) {
        return Fail("cannot read " + tqShownName(path) + ": " + reason);
    }
    if (bytes.empty()) {
        return Fail(tqShownName(path) + " holds no records");
    }
    tqChunkBuffer buffer(static_cast<const void*>(bytes.data()),
                         static_cast<std::int32_t>(bytes.size()));
    while (buffer.Remaining() > 0) {
        // Taken before anything is consumed, so messages give the byte where the record starts and
        // not where reading stopped.
        const std::int32_t at = buffer.Offset();
        const std::string where = tqShownName(path) + " at byte " + std::to_string(at);
        // Has to come before the name is built: std::string reads from buffer.position up to a
        // terminator, and this check is what establishes that there is one.
        if (buffer.NameLength() == 0) {
            return Fail(where + ": truncated record, its type name has no end");
        }
        const std::string name(buffer.position);
        // Run refuses --load once an emitter has been given, so a null emitter here marks the
        // first record of the file. The answer is kept in a variable because the emitter is set
        // further down, while the check after reading still needs to know which kind of object was
        // read.
        const bool first = scene.emitter == nullptr;
        bool read = false;
        // The settings record is recognised only after the emitter; at the start of a file its
        // name would be looked up as an emitter type and refused. The name has only been looked at
        // so far, which is why ReadSettings begins by skipping it.
        if (!first && name == kRunRecord) {
            if (!ReadSettings(buffer, settings)) {
                return Fail(where + ": invalid or truncated " + Quoted(name.c_str()) + " record");
            }
            hasSettings = true;
            continue;
        }
        if (first) {
            tqEmitter* emitter = g_tqEmitterRegister.Create(name.c_str());
            if (emitter == nullptr) {
                // The load fails either way; this lookup only picks the clearer message for a file
                // that starts with a force.
                const bool isForce = g_tqForceRegister.Lookup(name.c_str()) != nullptr;
                return Fail(where + ": " +
                            (isForce ? "the first record must be an emitter, " +
                                           Quoted(name.c_str()) + " is a force"
                                     : "unknown emitter type " + Quoted(name.c_str())));
            }
            // The scene takes ownership before Read is called, so the object is freed on the error
            // returns below too.
            scene.emitter.reset(emitter);
            read = emitter->Read(&buffer);
        } else {
            tqForce* force = g_tqForceRegister.Create(name.c_str());
            if (force == nullptr) {
                return Fail(where + ": unknown force type " + Quoted(name.c_str()));
            }
            scene.forces.emplace_back(force);
            read = force->Read(&buffer);
        }
        // A mesh index or point count out of range is refused as well as a
        // record cut short.
        if (!read) {
            return Fail(where + ": invalid or truncated " + Quoted(name.c_str()) + " record");
        }
        // The object just read is checked, not the whole scene: the emitter for the first record,
        // otherwise the force appended last, which may come after forces given by --force.
        const std::string bad =
            first ? NonFiniteProperty(*scene.emitter) : NonFiniteProperty(*scene.forces.back());
        if (!bad.empty()) {
            return Fail(where + ": " + Quoted(name.c_str()) + " holds " + bad +
                        ", not a finite number within a float's range");
        }
    }
    return 0;
}

int Save(const char* path, const Scene& scene, const Settings& settings, bool force) {
    tqChunkBuffer buffer;
    // The order is the one Load depends on: emitter, forces, then settings. Once a write fails,
    // the && chain skips all the later ones, so no record follows a broken one. Everything is
    // built in memory first, and a failure here leaves the output untouched.
    bool written = scene.emitter->Write(&buffer);
    for (const auto& f : scene.forces) {
        written = written && f->Write(&buffer);
    }
    written = written && buffer.WriteName(kRunRecord) &&
              buffer.WriteU32(static_cast<std::uint32_t>(settings.count)) &&
              buffer.WriteU32(static_cast<std::uint32_t>(settings.steps)) &&
              buffer.WriteFloat(settings.dt) && buffer.WriteU32(settings.seed);
    if (!written) {
        return Fail("cannot build the records");
    }
    return tqWriteWhole(kTool, path, buffer.begin, static_cast<std::size_t>(buffer.Size()), true,
                        force)
               ? 0
               : 1;
}

bool ParseInt(const char* text, long long min, long long max, long long& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be a number in range: "12x" stops early, a leading blank or '+' is not
    // accepted by from_chars, and overflow is reported through ec. value may already be changed
    // when this returns false: "10000001" is stored and then refused for --count, so callers must
    // stop on failure.
    return ec == std::errc{} && ptr == end && ptr != text && value >= min && value <= max;
}

bool ParseFloat(const char* text, float& value) {
    char* end = nullptr;
    // strtod takes signs and signed exponents, so --dt=1e-3 works although a scalar property
    // refuses that form. Zero and negative numbers pass as well. value is written only on success.
    const double parsed = std::strtod(text, &end);
    // Within a float's range too: 1e300 would make every position NaN.
    if (end == text || *end != '\0' ||
        !(std::fabs(parsed) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

bool Finite(const tqplot::Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Works in stages: builds the scene and reads loaded settings in argument order, applies the
// remaining options on top, checks combinations, saves, and then either hands over to the live
// view or moves the particles, prints their extent and draws them. Option conflicts are found
// before anything is saved or simulated.
int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, kOptions, 0, -1});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    Scene scene;
    Settings settings;
    // The options given take precedence over the settings --load reads.
    bool given[kForceWrite + 1] = {};
    const char* png = nullptr;
    const char* save = nullptr;
    bool emitterGiven = false;
    bool loadedSettings = false;
    // The object the PROP=VALUE operands set: the emitter or force named last.
    tqEmitter* emitterTarget = nullptr;
    tqForce* forceTarget = nullptr;
    for (const tqArgReader::Item& item : args.items()) {
        const char* value = item.value;
        switch (item.option) {
        // Option -1 marks an operand. At most one of the two targets is set at a time, so it is
        // clear which object a PROP=VALUE belongs to; with neither set it is a usage error.
        case -1:
            if (emitterTarget != nullptr) {
                if (const int status = SetSetting(*emitterTarget, value, SetEmitterProperty)) {
                    return status;
                }
            } else if (forceTarget != nullptr) {
                // Gives forces the same call shape as SetEmitterProperty, so that SetSetting can
                // serve both kinds of object.
                auto byName = [](tqForce& f, const char* name, char* text) {
                    return f.SetPropertyByName(name, text);
                };
                if (const int status = SetSetting(*forceTarget, value, byName)) {
                    return status;
                }
            } else {
                return args.UsageError("'" + std::string(value) +
                                       "' belongs after --emitter TYPE or --force TYPE");
            }
            break;
        case kEmitter: {
            if (emitterGiven) {
                return Fail("give one emitter, by --emitter or --load");
            }
            const char* type = TypeNamed(g_tqEmitterRegister, value);
            tqEmitter* emitter = type != nullptr ? g_tqEmitterRegister.Create(type) : nullptr;
            if (emitter == nullptr) {
                return Fail("unknown emitter type " + Quoted(value) +
                            " (registered: " + JoinNames(g_tqEmitterRegister) + ")");
            }
            emitterGiven = true;
            scene.emitter.reset(emitter);
            emitterTarget = emitter;
            forceTarget = nullptr;
            break;
        }
        case kForce: {
            const char* type = TypeNamed(g_tqForceRegister, value);
            tqForce* force = type != nullptr ? g_tqForceRegister.Create(type) : nullptr;
            if (force == nullptr) {
                return Fail("unknown force type " + Quoted(value) +
                            " (registered: " + JoinNames(g_tqForceRegister) + ")");
            }
            // Growing the vector moves the unique_ptrs, not the forces they own, so forceTarget
            // stays valid while more are added.
            scene.forces.emplace_back(force);
            forceTarget = force;
            emitterTarget = nullptr;
            break;
        }
        case kLoad:
            if (emitterGiven) {
                return Fail("give one emitter, by --emitter or --load");
            }
            emitterGiven = true;
            if (const int status = Load(value, scene, settings, loadedSettings)) {
                return status;
            }
            // Loaded objects do not become targets: a PROP=VALUE right after --load is a usage
            // error until a --force names a new object.
            emitterTarget = nullptr;
            forceTarget = nullptr;
            break;
        default:
            // Only noted here and read after the loop. That is why --count=500 wins over a loaded
            // count even when it stands before --load.
            given[item.option] = true;
            break;
        }
    }
    // The options given override the settings --load read.
    const struct {
        Option option;
        long long max;
        long long* value;
    } integers[] = {{kCount, kMaxCount, &settings.count}, {kSteps, kMaxCount, &settings.steps}};
    for (const auto& integer : integers) {
        // ParseInt writes straight into settings, so an option that was not given leaves the
        // loaded or default value in place.
        if (given[integer.option] &&
            !ParseInt(args.Value(integer.option), 0, integer.max, *integer.value)) {
            return args.UsageError(std::string("--") + kOptions[integer.option].name +
                                   " takes a whole number from 0 to " +
                                   std::to_string(integer.max) + ", not '" +
                                   args.Value(integer.option) + "'");
        }
    }
    if (given[kDt] && !ParseFloat(args.Value(kDt), settings.dt)) {
        return args.UsageError(std::string("--dt takes a number within a float's range, not '") +
                               args.Value(kDt) + "'");
    }
    if (given[kSeed]) {
        long long seed = 0;
        if (!ParseInt(args.Value(kSeed), 0, 0xFFFFFFFFll, seed)) {
            return args.UsageError(std::string("--seed takes a whole number from 0 to "
                                               "4294967295, not '") +
                                   args.Value(kSeed) + "'");
        }
        settings.seed = static_cast<std::uint32_t>(seed);
    } else if (!loadedSettings) {
        // A seed of the start-up's random generator, known so that --save
        // can keep it.
        settings.seed = static_cast<std::uint32_t>(std::rand());
    }
    // Seeds again even when the number was just drawn with rand, so that this run starts its
    // random sequence at the same point as a later run given that seed. It comes after all objects
    // are built, so random numbers used up to here do not shift the emitted particles.
    std::srand(settings.seed);
    png = args.Value(kPng);
    save = args.Value(kSave);
    const bool force = args.Has(kForceWrite);
    const bool list = args.Has(kList);
    if (png != nullptr && save != nullptr && tqIsStdStream(png) && tqIsStdStream(save)) {
        return args.UsageError("--png and --save cannot both write standard output");
    }

    if (list) {
        List();
    }
    // --list on its own ends here with success. Combined with an emitter it prints the list and
    // the run continues; with --png, --save or a force but no emitter it is a usage error.
    if (scene.emitter == nullptr) {
        if (list && png == nullptr && save == nullptr && scene.forces.empty()) {
            return 0;
        }
        return args.UsageError("no emitter: give --emitter TYPE or --load FILE");
    }
    const long long count = settings.count;
    const long long steps = settings.steps;
    const float dt = settings.dt;
    // Each value may be within its own limit while the product is not: 10000000 particles with 201
    // steps make 2.01e9 and are refused. A run without steps is never limited here.
    if (steps > 0 && count > 0 && steps * count > 2000000000ll) {
        return Fail("--count times --steps must stay below 2e9 particle steps");
    }
    if (png != nullptr && tqIsStdStream(png) && !force && tqIsTerminal(stdout)) {
        return Fail("refusing to write a picture to a terminal (-f forces it, or redirect "
                    "standard output)");
    }
    const bool window = args.Has(kWindow);
    long long seconds = 0;
    // Short-circuiting matters: without --window the value is not parsed, and the message concerns
    // the missing option instead of the number. seconds stays 0 when --seconds is absent, which
    // the view takes as no time limit.
    if (args.Has(kSeconds) && (!window || !ParseInt(args.Value(kSeconds), 1, 86400, seconds))) {
        return args.UsageError(window ? std::string("--seconds takes a whole number from 1 to "
                                                    "86400, not '") +
                                            args.Value(kSeconds) + "'"
                                      : std::string("--seconds goes with --window"));
    }
    // steps may also come from a loaded record, so a saved run with steps needs --steps=0 beside
    // --window.
    if (window && steps > 0) {
        return args.UsageError("--steps does not go with --window, which steps one --dt a frame");
    }
    if (window && png != nullptr && tqIsStdStream(png)) {
        return args.UsageError("--window writes its state on standard output: --png takes a file");
    }
    // Saved before the first Emit or Apply, so the records hold the objects as they were set up
    // and not as a run leaves them.
    if (save != nullptr) {
        if (const int status = Save(save, scene, settings, force)) {
            return status;
        }
    }
    if (window) {
        tqview::Options options;
        options.count = count;
        options.dt = dt;
        options.seconds = static_cast<long>(seconds);
        options.png = png;
        // The view gets borrowed pointers in the order of application. scene is a local of this
        // function and outlives the call, so they stay valid until the view closes.
        std::vector<tqForce*> forces;
        for (const auto& f : scene.forces) {
            forces.push_back(f.get());
        }
        return tqview::Run(*scene.emitter, forces, options);
    }

    // Semi-implicit Euler: the forces change velocity (and some the
    // position), then the velocity moves the particle.
    const TQVEC3 origin{0.0f, 0.0f, 0.0f};
    const float mass = 1.0f;
    std::vector<tqplot::Point> points;
    points.reserve(static_cast<std::size_t>(count));
    tqProgress progress(kTool, "moving particles", static_cast<std::uint64_t>(count));
    // Each particle goes through all its steps before the next is emitted. This nesting fixes the
    // order of the Emit and Apply calls, and with it the order in which they use any shared random
    // sequence; swapping the loops could give other results for the same seed.
    for (long long p = 0; p < count; ++p) {
        TQVEC3 position = scene.emitter->Emit(origin);
        TQVEC3 velocity{0.0f, 0.0f, 0.0f};
        for (long long s = 0; s < steps; ++s) {
            // Computed from the step number instead of summed up, so rounding does not build up
            // over millions of steps. The first step is at time 0.
            const float time = static_cast<float>(s) * dt;
            // Each force sees the velocity and position left by the one before it, so reordering
            // the forces can change the result.
            for (const auto& f : scene.forces) {
                f->Apply(dt, &position, &velocity, mass, time);
            }
            // Uses the velocity just changed. With a constant acceleration of -10 along z and dt
            // 0.02, the first step makes velocity.z -0.2 and z -0.004; the second makes them -0.4
            // and -0.012.
            position.x += velocity.x * dt;
            position.y += velocity.y * dt;
            position.z += velocity.z * dt;
        }
        points.push_back({position.x, position.y, position.z});
        // A particle of many steps is worth a look at the clock.
        if (steps >= 4096) {
            progress.Show(static_cast<std::uint64_t>(p));
        } else {
            progress.Update(static_cast<std::uint64_t>(p));
        }
    }
    progress.Finish();

    std::string caption = std::string(scene.emitter->TypeName());
    for (const auto& f : scene.forces) {
        caption += std::string(" + ") + f->TypeName();
    }
    char numbers[96];
    // Stays well inside the 96 bytes: count and steps have at most 8 digits each, and %g keeps dt
    // short even at a float's limits.
    std::snprintf(numbers, sizeof numbers, ": %lld particles, %lld steps of %g", count, steps,
                  static_cast<double>(dt));
    caption += numbers;
    // A picture or record on standard output keeps the text off it.
    const bool streamed =
        (png != nullptr && tqIsStdStream(png)) || (save != nullptr && tqIsStdStream(save));
    std::FILE* text = streamed ? stderr : stdout;
    std::fprintf(text, "%s\n", caption.c_str());
    if (!points.empty()) {
        tqplot::Point lo = points[0];
        tqplot::Point hi = points[0];
        for (const tqplot::Point& q : points) {
            // fmin and fmax return the other argument when one is NaN, so a NaN particle does not
            // spoil the range, even as points[0]. Infinite coordinates do show up in it.
            lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
            hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
        }
        std::fprintf(text, "x %.3f .. %.3f, y %.3f .. %.3f, z %.3f .. %.3f\n",
                     static_cast<double>(lo.x), static_cast<double>(hi.x),
                     static_cast<double>(lo.y), static_cast<double>(hi.y),
                     static_cast<double>(lo.z), static_cast<double>(hi.z));
    }

    int status = 0;
    if (png != nullptr) {
        int skipped = 0;
        int outside = 0;
        const tqplot::Image image = tqplot::Draw(points, caption, &skipped, &outside);
        std::string error;
        // For standard output the picture is encoded completely in memory first, so an encoding
        // error leaves no partial picture in the stream.
        if (tqIsStdStream(png)) {
            std::string bytes;
            if (!tqplot::EncodePng(image, bytes, &error)) {
                return Fail("cannot make the picture: " + error);
            }
            if (!tqWriteWhole(kTool, png, bytes.data(), bytes.size(), true, force)) {
                return 1;
            }
        } else if (!tqplot::WritePng(png, image, &error)) {
            return Fail("cannot write " + Quoted(png) + ": " + error);
        }
        if (skipped > 0) {
            std::fprintf(text, "%d particles left out of the picture: not finite\n", skipped);
        }
        if (outside > 0) {
            std::fprintf(text, "%d particles lie outside the picture's frame\n", outside);
        }
    }
    // Values the text checks let through may still overflow in the steps.
    long long notFinite = 0;
    for (const tqplot::Point& q : points) {
        notFinite += Finite(q) ? 0 : 1;
    }
    // Counted last, so the extent and the picture are still produced for the particles that did
    // stay finite, while the exit status reports the failure.
    if (notFinite > 0) {
        status = Fail(std::to_string(notFinite) + " of " + std::to_string(count) +
                      " particles end not finite: the properties or --dt overflow a float in "
                      "the arithmetic");
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    return tqRunProgram(kTool, argc, argv, Run);
}
