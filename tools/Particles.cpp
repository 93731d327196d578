// tq_particles: the framework's particle system made visible. Builds an
// emitter and forces by type name through the registers, emits particles,
// steps them with the forces and draws where they end up (see --help).
#include "core/ChunkBuffer.h"
#include "core/Vec3.h"
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/Register.h"
#include "particles/Value.h"
#include "tools/ParticlePlot.h"
#include "tools/Samples.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "tq_particles";

constexpr const char* kUsage =
    "usage: tq_particles [--list] [--load FILE] [--emitter TYPE [PROP=VALUE...]]\n"
    "                    [--force TYPE [PROP=VALUE...]]... [--count N] [--steps T] [--dt S]\n"
    "                    [--seed N] [--png FILE] [--save FILE]\n"
    "  --list        every registered emitter and force type, its properties and defaults\n"
    "  --emitter     where particles are placed; properties by name, any letter case;\n"
    "                a vector is three numbers in one argument: Normal=\"0 0 1\"\n"
    "  --force       a force applied at every step (any number of them, in order)\n"
    "  --count N     particles to emit (default 2000)\n"
    "  --steps T     time steps to take (default 0: the emitted positions)\n"
    "  --dt S        length of a step (default 0.02)\n"
    "  --seed N      seed the random generator (default: the start-up seed)\n"
    "  --png FILE    draw the particles: top and side view\n"
    "  --save FILE   write the emitter's record, then each force's\n"
    "  --load FILE   read an emitter and forces written by --save\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    return 1;
}

struct Scene {
    std::unique_ptr<tqEmitter> emitter;
    std::vector<std::unique_ptr<tqForce>> forces;
};

// Names read from a file may hold any byte: those that would upset a
// terminal are shown as \xNN.
std::string Quoted(const char* text) {
    std::string out = "'";
    for (const char* c = text; *c != '\0'; ++c) {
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
        const double number = std::strtod(at, &end);
        if (end == at) {
            ++at;
        } else if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            return false;
        } else {
            at = end;
        }
    }
    return true;
}

// Reads TYPE [PROP=VALUE...] from argv at i; i is left on the last
// argument taken.
template <class Object, class Setter>
int TakeSettings(Object& object, int argc, char** argv, int& i, Setter set,
                 const char* const* names, int count) {
    while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        ++i;
        std::string name;
        std::string value;
        if (!SplitSetting(argv[i], name, value)) {
            return Fail("expected PROP=VALUE after " + std::string(object.TypeName()) + ", got " +
                        Quoted(argv[i]));
        }
        std::vector<char> text(value.begin(), value.end());
        text.push_back('\0');
        const char* now = set(object, name.c_str(), text.data());
        if (now == nullptr) {
            for (int k = 0; names != nullptr && k < count; ++k) {
                if (NameEqualsNoCase(names[k], name.c_str())) {
                    return Fail(std::string(object.TypeName()) + ": " + Quoted(names[k]) +
                                " has no text form; give it in a record (--load)");
                }
            }
            return Fail(std::string(object.TypeName()) + " has no property " +
                        Quoted(name.c_str()) + " (it has: " + JoinTable(names, count) + ")");
        }
        if (!FloatNumbers(now)) {
            return Fail(std::string(object.TypeName()) + ": " + name + "=" + value +
                        " is out of range");
        }
    }
    return 0;
}

// Every value GetProperty reports, in index order. A class may report more
// values than it has names (the acceleration gives its vector per
// component); those are joined to its one property.
template <class Object> std::string Describe(Object& object) {
    int count = 0;
    const char* const* names = object.GetPropertyNames(count);
    std::vector<std::string> values;
    for (int i = 0; i < 16; ++i) {
        int width = 0;
        const char* text = object.GetProperty(i, width);
        if (text == nullptr) {
            break;
        }
        values.emplace_back(text);
    }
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
        std::unique_ptr<tqEmitter> e(g_tqEmitterRegister.Create(g_tqEmitterRegister.names.data[i]));
        std::printf("  %-8s %s\n", e->TypeName(), Describe(*e).c_str());
    }
    std::printf("forces:\n");
    for (int i = 0; i < g_tqForceRegister.names.count; ++i) {
        std::unique_ptr<tqForce> f(g_tqForceRegister.Create(g_tqForceRegister.names.data[i]));
        std::printf("  %-8s %s\n", f->TypeName(), Describe(*f).c_str());
    }
}

bool ReadFile(const char* path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The emitter's record first, then the forces', as --save writes them.
int Load(const char* path, Scene& scene) {
    std::vector<char> bytes;
    if (!ReadFile(path, bytes)) {
        return Fail(std::string("cannot read ") + Quoted(path) + ": " + std::strerror(errno));
    }
    if (bytes.size() > 0x7FFFFFFF) {
        return Fail(Quoted(path) + " is too large");
    }
    if (bytes.empty()) {
        return Fail(Quoted(path) + " holds no records");
    }
    tqChunkBuffer buffer(static_cast<const void*>(bytes.data()),
                         static_cast<std::int32_t>(bytes.size()));
    while (buffer.Remaining() > 0) {
        const std::int32_t at = buffer.Offset();
        const std::string where = Quoted(path) + " at byte " + std::to_string(at);
        if (buffer.NameLength() == 0) {
            return Fail(where + ": truncated record, its type name has no end");
        }
        const std::string name(buffer.position);
        const bool first = scene.emitter == nullptr;
        bool read = false;
        if (first) {
            tqEmitter* emitter = g_tqEmitterRegister.Create(name.c_str());
            if (emitter == nullptr) {
                const bool isForce = g_tqForceRegister.Lookup(name.c_str()) != nullptr;
                return Fail(where + ": " +
                            (isForce ? "the first record must be an emitter, " +
                                           Quoted(name.c_str()) + " is a force"
                                     : "unknown emitter type " + Quoted(name.c_str())));
            }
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
        if (!read) {
            return Fail(where + ": truncated " + Quoted(name.c_str()) + " record");
        }
    }
    return 0;
}

int Save(const char* path, const Scene& scene) {
    tqChunkBuffer buffer;
    bool written = scene.emitter->Write(&buffer);
    for (const auto& force : scene.forces) {
        written = written && force->Write(&buffer);
    }
    if (!written) {
        return Fail("cannot build the records");
    }
    return tqsample::WriteWholeFile(kTool, path, buffer.begin,
                                    static_cast<std::size_t>(buffer.Size()))
               ? 0
               : 1;
}

bool ParseInt(const char* text, long long min, long long max, long long& value) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc{} && ptr == end && ptr != text && value >= min && value <= max;
}

bool ParseFloat(const char* text, float& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    // Within a float's range too: 1e300 would make every position NaN.
    if (end == text || *end != '\0' ||
        !(std::fabs(parsed) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Scene scene;
    bool list = false;
    long long count = 2000;
    long long steps = 0;
    float dt = 0.02f;
    const char* png = nullptr;
    const char* save = nullptr;
    bool emitterGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--emitter" || arg == "--force") {
            if (!hasValue) {
                return Fail(arg + " needs a type name");
            }
            const char* type = argv[++i];
            if (arg == "--emitter") {
                if (emitterGiven) {
                    return Fail("give one emitter, by --emitter or --load");
                }
                tqEmitter* emitter = g_tqEmitterRegister.Create(type);
                if (emitter == nullptr) {
                    return Fail("unknown emitter type " + Quoted(type) +
                                " (registered: " + JoinNames(g_tqEmitterRegister) + ")");
                }
                emitterGiven = true;
                scene.emitter.reset(emitter);
                int n = 0;
                const char* const* names = emitter->GetPropertyNames(n);
                if (const int status =
                        TakeSettings(*emitter, argc, argv, i, SetEmitterProperty, names, n)) {
                    return status;
                }
            } else {
                tqForce* force = g_tqForceRegister.Create(type);
                if (force == nullptr) {
                    return Fail("unknown force type " + Quoted(type) +
                                " (registered: " + JoinNames(g_tqForceRegister) + ")");
                }
                scene.forces.emplace_back(force);
                int n = 0;
                const char* const* names = force->GetPropertyNames(n);
                auto byName = [](tqForce& f, const char* name, char* text) {
                    return f.SetPropertyByName(name, text);
                };
                if (const int status = TakeSettings(*force, argc, argv, i, byName, names, n)) {
                    return status;
                }
            }
        } else if (arg == "--load") {
            if (!hasValue) {
                return Fail("--load needs a file name");
            }
            if (emitterGiven) {
                return Fail("give one emitter, by --emitter or --load");
            }
            emitterGiven = true;
            if (const int status = Load(argv[++i], scene)) {
                return status;
            }
        } else if (arg == "--count" || arg == "--steps" || arg == "--seed") {
            long long value = 0;
            const long long max = arg == "--seed" ? 0xFFFFFFFFll : 10000000ll;
            if (!hasValue || !ParseInt(argv[i + 1], 0, max, value)) {
                return Fail(arg + " needs an integer in 0.." + std::to_string(max));
            }
            ++i;
            if (arg == "--count") {
                count = value;
            } else if (arg == "--steps") {
                steps = value;
            } else {
                std::srand(static_cast<unsigned>(value));
            }
        } else if (arg == "--dt") {
            if (!hasValue || !ParseFloat(argv[i + 1], dt)) {
                return Fail("--dt needs a number");
            }
            ++i;
        } else if (arg == "--png" || arg == "--save") {
            if (!hasValue) {
                return Fail(arg + " needs a file name");
            }
            (arg == "--png" ? png : save) = argv[++i];
        } else {
            std::fputs(kUsage, stderr);
            return Fail("unknown argument " + Quoted(argv[i]));
        }
    }

    if (list) {
        List();
    }
    if (scene.emitter == nullptr) {
        if (list && png == nullptr && save == nullptr && scene.forces.empty()) {
            return 0;
        }
        std::fputs(kUsage, stderr);
        return Fail("no emitter: give --emitter TYPE or --load FILE");
    }
    if (steps > 0 && count > 0 && steps * count > 2000000000ll) {
        return Fail("--count times --steps must stay below 2e9 particle steps");
    }
    if (save != nullptr) {
        if (const int status = Save(save, scene)) {
            return status;
        }
    }

    // Semi-implicit Euler: the forces change velocity (and some the
    // position), then the velocity moves the particle.
    const TQVEC3 origin{0.0f, 0.0f, 0.0f};
    const float mass = 1.0f;
    std::vector<tqplot::Point> points;
    points.reserve(static_cast<std::size_t>(count));
    for (long long p = 0; p < count; ++p) {
        TQVEC3 position = scene.emitter->Emit(origin);
        TQVEC3 velocity{0.0f, 0.0f, 0.0f};
        for (long long s = 0; s < steps; ++s) {
            const float time = static_cast<float>(s) * dt;
            for (const auto& force : scene.forces) {
                force->Apply(dt, &position, &velocity, mass, time);
            }
            position.x += velocity.x * dt;
            position.y += velocity.y * dt;
            position.z += velocity.z * dt;
        }
        points.push_back({position.x, position.y, position.z});
    }

    std::string caption = std::string(scene.emitter->TypeName());
    for (const auto& force : scene.forces) {
        caption += std::string(" + ") + force->TypeName();
    }
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ": %lld particles, %lld steps of %g", count, steps,
                  static_cast<double>(dt));
    caption += numbers;
    std::printf("%s\n", caption.c_str());
    if (!points.empty()) {
        tqplot::Point lo = points[0];
        tqplot::Point hi = points[0];
        for (const tqplot::Point& q : points) {
            lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
            hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
        }
        std::printf("x %.3f .. %.3f, y %.3f .. %.3f, z %.3f .. %.3f\n", static_cast<double>(lo.x),
                    static_cast<double>(hi.x), static_cast<double>(lo.y), static_cast<double>(hi.y),
                    static_cast<double>(lo.z), static_cast<double>(hi.z));
    }

    if (png != nullptr) {
        int skipped = 0;
        int outside = 0;
        const tqplot::Image image = tqplot::Draw(points, caption, &skipped, &outside);
        std::string error;
        if (!tqplot::WritePng(png, image, &error)) {
            return Fail("cannot write " + Quoted(png) + ": " + error);
        }
        if (skipped > 0) {
            std::printf("%d particles left out of the picture: not finite\n", skipped);
        }
        if (outside > 0) {
            std::printf("%d particles lie outside the picture's frame\n", outside);
        }
    }
    return 0;
}
