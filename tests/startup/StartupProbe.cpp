// See StartupProbe.h. Usage: startup_probe          (checks, exit status 0)
//                            startup_probe --check LOG AFFINITY   (host)
#include "tests/startup/StartupProbe.h"

#include "app/Huffman.h"
#include "core/Startup.h"
#include "engine/File.h"
#include "engine/Globals.h"
#include "engine/IFace.h"
#include "particles/Register.h"
#include "platform/CPU.h"
#include "platform/MsgMgr.h"
#include "platform/RDevice.h"
#include "platform/Timer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace probe {

namespace {
// Watches the program's static start-up and its teardown from inside the process. Twelve Probe
// objects are built in between the start-up steps; each constructor runs AfterStep and each
// destructor runs BeforeExit, so the same objects check the way up before main and the way down
// after it. What one probe measures for a later one is kept in `seen`, and failed checks are
// counted here, in plain zeroed storage that works before any constructor has run. Between the two
// phases main hands over objects whose release the exit probes then count.
int failures = 0;
} // namespace

void Check(bool ok, const char* what) {
    // A failure does not stop the run, so the later steps are still checked. The count becomes an
    // exit status in main, or in the last probe for checks that fail during exit.
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "startup_probe: FAILED: %s\n", what);
        std::fflush(stderr);
    }
}

int Failures() {
    return failures;
}

} // namespace probe

namespace {

using probe::Check;

// What the probes learn on the way, in static storage that needs no
// construction, so that every probe may use it.
struct Observed {
    std::time_t timeBefore; // around step 1
    std::time_t timeAfter;
    std::uint32_t ticksBefore; // around step 4
    std::uint32_t ticksAfter;
    std::uint64_t affinityBefore; // before step 4
    int packsDeleted;
    int videosDeleted;
    int backEndsTerminated;
    int backEndsDeleted;
    bool objectsGiven;        // main gave the singleton and the device objects to release
    std::int64_t builtAt[12]; // steady-clock nanoseconds right after each step
};
// A member with a constructor would break this: the object would then be initialised after the
// prioritised probes had written to it, and their values would be lost.
Observed seen;

class ProbePack : public tqPack {
public:
    // The destructors of this class and the next two only count, so both a missed release and a
    // double one show up as a number other than 1.
    ~ProbePack() override { ++seen.packsDeleted; }
};

class ProbeVideo : public tqVideo {
public:
    ~ProbeVideo() override { ++seen.videosDeleted; }
    void HandleMessage(unsigned, unsigned, long) override {}
};

class ProbeBackEnd : public RenderBackEnd {
public:
    ~ProbeBackEnd() override { ++seen.backEndsDeleted; }
    // Counted apart from the deletion, because the render device has to do both: terminate the
    // back-end and delete it.
    void Terminate() override { ++seen.backEndsTerminated; }
    tqMeshBase* CreateMesh(int) override { return nullptr; }
    void SubmitMesh(tqMeshBase*) override {}
};

std::vector<std::string> Names(const tqRegister& reg) {
    std::vector<std::string> out;
    for (int i = 0; i < reg.names.count; ++i) {
        out.emplace_back(reg.names.data[i]);
    }
    return out;
}

template <class T> bool Empty(const tq::List<T>& list) {
    // All three fields are compared, so a list that was filled and then emptied but kept its
    // storage does not pass as freshly built.
    return list.count == 0 && list.capacity == 0 && list.data == nullptr;
}

bool MsgMgrEmpty() {
    const tqMsgMgr& m = g_tqMsgMgr;
    // The thirteen lists are named one by one, so a list added to the manager has to be added here
    // as well or it goes unchecked.
    return Empty(m.onMessage) && Empty(m.onDoubleClick) && Empty(m.onButtonDown) &&
           Empty(m.onButtonUp) && Empty(m.onKeyDown) && Empty(m.onKeyUp) && Empty(m.onMouseMove) &&
           Empty(m.onMouseWheel) && Empty(m.onWindowPosChanged) && Empty(m.onSize) &&
           Empty(m.onCopyData) && Empty(m.onTimer) && Empty(m.onIdle);
}

bool InputStateZero() {
    // Compares raw bytes, padding included, so the check needs no knowledge of the structure's
    // fields.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&tqInputState);
    for (std::size_t i = 0; i < sizeof tqInputState; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

void Mark(const char* what, int step) {
    char line[64];
    // The host's log check compares these lines as a whole, for example "#after 3", so the format
    // has to stay in step with CheckCallLog.
    std::snprintf(line, sizeof line, "#%s %d", what, step);
    probe::Mark(line);
}

// Right after step `step` was built.
void AfterStep(int step) {
    // The clock is read before anything else, so the checks below don't count towards this step.
    // They fall into the time of the next one.
    seen.builtAt[step] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    Mark("after", step);
    std::uint32_t seeds[4];
    switch (step) {
    case 0:
        // There is no earlier step to check yet. This probe takes the lower bound for the
        // calendar-time seed and starts the recording, which has to be on before step 1 calls
        // srand().
        seen.timeBefore = std::time(nullptr);
        probe::RecordSeeds(true);
        break;
    case 1:
        seen.timeAfter = std::time(nullptr);
        Check(probe::ComInitialised(), "step 1 initialises COM on the main thread");
        Check(g_tqIFace.app.classCursor != nullptr, "step 1 loads the arrow cursor");
        Check(g_tqIFace.app.window == nullptr, "step 1 opens no window");
        Check(tqFileOpenHook == &tqDefaultFileOpen, "step 1 installs the default opener");
        // The last entry stands for nearly a full turn, not for 359 degrees, where the cosine
        // would be about 0.99985 and the sine about -0.017. The narrow range pins down the small
        // rounding remainder.
        Check(g_tqIFace.cosTable[0] == 1.0f && g_tqIFace.sinTable[0] == 0.0f &&
                  g_tqIFace.cosTable[359] == 1.0f && g_tqIFace.sinTable[359] > 6.7e-8f &&
                  g_tqIFace.sinTable[359] < 6.9e-8f,
              "step 1 fills the sine and cosine tables");
        Check(g_tqIFace.value1 == 100 && g_tqIFace.value2 == 100, "step 1 sets both integers");
        Check(g_tqIFace.sound.map.buckets.count == 17, "the sound map has 17 buckets");
        Check(Empty(g_tqIFace.path.prefixes) && Empty(g_tqIFace.packs) && Empty(g_tqIFace.videos),
              "step 1 starts without search paths, packages or videos");
        Check(InputStateZero(), "step 1 zeroes the input state");
        // A negative count means that the target can't observe srand(), and the seed checks are
        // left out there. The count covers every seed since recording began, so it is 1 here and 2
        // after step 4.
        if (probe::Seeds(seeds, 4) >= 0) {
            Check(probe::Seeds(seeds, 4) == 1, "step 1 seeds rand() once");
            Check(seeds[0] >= static_cast<std::uint32_t>(seen.timeBefore) &&
                      seeds[0] <= static_cast<std::uint32_t>(seen.timeAfter),
                  "step 1 seeds rand() with the calendar time");
        }
        break;
    case 2:
        Check(Empty(g_tqEnviroEditUtils), "step 2's list is empty");
        break;
    case 3:
        Check(g_tqCPU.speedMHz != 0 && g_tqCPU.sysInfo.dwPageSize != 0,
              "step 3 reads the processor and measures its clock");
        // Taken at the last moment before step 4, which changes the thread's affinity for a while
        // and seeds from the tick count. The next probe compares against both values.
        seen.affinityBefore = probe::ThreadAffinity();
        seen.ticksBefore = probe::Milliseconds();
        break;
    case 4:
        seen.ticksAfter = probe::Milliseconds();
        Check(probe::ThreadAffinity() == seen.affinityBefore,
              "step 4 restores the thread's affinity");
        Check(g_tqTimerFrequency > 0 && g_tqTimerStart != 0, "step 4 reads the counter");
        if (probe::Seeds(seeds, 4) >= 0) {
            Check(probe::Seeds(seeds, 4) == 2, "step 4 seeds rand() again");
            // Differences from the first reading are compared, not the readings, so the check also
            // holds when the 32-bit counter wraps: with 0xFFFFFFFE before, a seed of 1 and 3
            // after, it tests 3 <= 5.
            Check(seeds[1] - seen.ticksBefore <= seen.ticksAfter - seen.ticksBefore,
                  "step 4 seeds rand() with the tick count");
        }
        break;
    case 5:
        Check(g_tqRDevice.nameTable.buckets.count == 17 && g_tqRDevice.backEnd == nullptr,
              "step 5 builds the render device's 17-bucket map");
        break;
    case 6:
        Check(MsgMgrEmpty(), "step 6 builds thirteen empty handler lists");
        break;
    case 7:
        Check(Names(g_tqForceRegister) ==
                  std::vector<std::string>{"Acc", "Push", "Gravity", "Twirl", "Rotate", "Wave"},
              "step 7 registers the six forces in order");
        Check(g_tqForceRegister.factories.buckets.count == 17, "the force map has 17 buckets");
        break;
    case 8:
        Check(Names(g_tqEmitterRegister) == std::vector<std::string>{"Line", "Rect", "Plane",
                                                                     "Disk", "Sphere", "Points",
                                                                     "Mesh"},
              "step 8 registers the emitters in order");
        Check(g_tqEmitterRegister.factories.buckets.count == 17, "the emitter map has 17 buckets");
        break;
    case 9:
        Check(Empty(g_tqForces), "step 9's list is empty");
        break;
    case 10:
        for (const float f : g_tqZeroFloats) {
            Check(f == 0.0f, "step 10 sets twelve floats to 0");
        }
        break;
    case 11:
        Check(Empty(g_tqHuffman.codes) && Empty(g_tqHuffman.output) && Empty(g_tqHuffman.nodes),
              "step 11 builds an empty code table");
        // Start-up ends here, so a call of srand() from main or during exit is no longer noted.
        probe::RecordSeeds(false);
        break;
    default:
        break;
    }
}

// Before the global of step `step` is destroyed, after every later one.
void BeforeExit(int step) {
    Mark("exit", step);
    // Tests both sides of the moment: at the manager's own step the flag must still be false, and
    // from the next lower step on it must be true. The three checks after it work the same way.
    Check(tqMsgMgr::destroyed == (step < tq::startup::kMsgMgr),
          "the message manager goes in its turn");
    Check(tqForceRegister::destroyed == (step < tq::startup::kForceRegister),
          "the force register goes in its turn");
    Check(tqEmitterRegister::destroyed == (step < tq::startup::kEmitterRegister),
          "the emitter register goes in its turn");
    Check(tqRDevice::destroyed == (step < tq::startup::kRDevice),
          "the render device goes in its turn");
    // This is the first probe to run after the render device has gone. Without the objects from
    // main the counts stay 0, so the check would fail for no reason.
    if (step == tq::startup::kRDevice - 1 && seen.objectsGiven) {
        Check(seen.backEndsTerminated == 1 && seen.backEndsDeleted == 1,
              "the render device's destruction releases a back-end still set, once");
    }
    if (step == 0) {
        // The singleton is gone: its lists, its window object and COM.
        if (seen.objectsGiven) {
            Check(seen.packsDeleted == 1 && seen.videosDeleted == 1,
                  "the singleton deletes its packages and videos once");
            // The same counts as in the earlier check, taken again after the singleton's
            // destruction: a second release would have made them 2.
            Check(seen.backEndsTerminated == 1 && seen.backEndsDeleted == 1,
                  "the singleton leaves the released back-end alone");
        }
        Check(!probe::ComInitialised(), "the last exit action releases COM");
        // _Exit below does not flush the streams, so output still in the buffer would be lost.
        std::fflush(stdout);
        if (probe::Failures() > 0) {
            std::fprintf(stderr, "startup_probe: %d checks failed\n", probe::Failures());
            // By now main has returned its status, and calling exit() again during exit is
            // undefined. _Exit can still end the process with 3 for checks that failed in the
            // teardown.
            std::_Exit(3);
        }
    }
}

// One object brackets its step on both ways. Copying is deleted because a copy would run the
// checks a second time, at the wrong moment.
struct Probe {
    int step;
    explicit Probe(int s) : step(s) { AfterStep(step); }
    ~Probe() { BeforeExit(step); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
};

// Lower priorities are built first, across all source files, and destroyed last. Adding 5 puts a
// probe right after its step, which holds only while neighbouring steps are more than 5 apart.
#define TQ_PROBE(name, step)                                                                       \
    Probe name __attribute__((init_priority(TQ_STARTUP_PRIORITY(step) + 5))) (step)

TQ_PROBE(probe0, 0);
TQ_PROBE(probe1, 1);
TQ_PROBE(probe2, 2);
TQ_PROBE(probe3, 3);
TQ_PROBE(probe4, 4);
TQ_PROBE(probe5, 5);
TQ_PROBE(probe6, 6);
TQ_PROBE(probe7, 7);
TQ_PROBE(probe8, 8);
TQ_PROBE(probe9, 9);
TQ_PROBE(probe10, 10);
TQ_PROBE(probe11, 11);

} // namespace

int main(int argc, char** argv) {
    // The probes have run in this mode too and will run again at exit, but objectsGiven stays
    // false, so the release counts are not checked. Base 0 lets the affinity be passed in the 0x
    // form printed below.
    if (argc == 4 && std::strcmp(argv[1], "--check") == 0) {
        return probe::CheckCallLog(argv[2], std::strtoull(argv[3], nullptr, 0));
    }
    probe::Mark("#main");
    std::printf("affinity 0x%llx\n", static_cast<unsigned long long>(seen.affinityBefore));
    // What each step cost, for the start-up measurement (the probes' own
    // checks are counted in, so these are upper bounds).
    if (argc == 2 && std::strcmp(argv[1], "--times") == 0) {
        double rest = 0.0;
        for (int step = 1; step <= 11; ++step) {
            const double us =
                static_cast<double>(seen.builtAt[step] - seen.builtAt[step - 1]) / 1e3;
            std::printf("step %2d: %10.1f us\n", step, us);
            // The clock measurement is listed above with the others but kept out of the sum.
            rest += step == tq::startup::kCPU ? 0.0 : us;
        }
        std::printf("all steps but the clock measurement: %.1f us\n", rest);
    }

    // Objects the exit has to release, each exactly once.
    g_tqIFace.packs.Add(new ProbePack);
    g_tqIFace.videos.Add(new ProbeVideo);
    g_tqRDevice.backEnd = new ProbeBackEnd;
    g_tqMsgMgr.onMessage.Add(&tqIFace::ForwardVideoMessage);
    // Set only after everything has been handed over, since the exit probes take it to mean that
    // each count must reach 1.
    seen.objectsGiven = true;
    // Covers only the checks made so far; those that fail during exit are reported by the last
    // probe.
    return probe::Failures() > 0 ? 3 : 0;
}
