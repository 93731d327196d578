#include "engine/IFace.h"

#include "engine/File.h"
#include "particles/Register.h"
#include "platform/RDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// What step 1 of the start-up leaves is checked by startup_probe, at that step.

template <class... Members> bool Ascending(const Members&... members) {
    const char* addresses[] = {reinterpret_cast<const char*>(&members)...};
    for (std::size_t i = 1; i < sizeof...(Members); ++i) {
        if (!(addresses[i - 1] < addresses[i])) {
            return false;
        }
    }
    return true;
}

// A framework user reaches the members by name and in this order.
TEST(IFaceStartup, MembersKeepTheirOrder) {
    const tqIFace& f = g_tqIFace;
    EXPECT_TRUE(Ascending(f.fileLock, f.spareLock, f.app, f.path, f.sound, f.packs, f.videos,
                          f.value1, f.value2, f.sinTable, f.cosTable));
    const tqSound& s = f.sound;
    EXPECT_TRUE(Ascending(s.block, s.value1, s.value2, s.owned, s.map, s.sounds, s.values,
                          s.values2, s.sounds2));
}

// The step is 2pi/359 with single-precision factors multiplied in double.
TEST(IFaceStartup, SineAndCosineTablesTurnOnceOver359Steps) {
    EXPECT_EQ(g_tqIFace.cosTable[0], 1.0f);
    EXPECT_EQ(g_tqIFace.sinTable[0], 0.0f);
    // Index 359 is 359 steps of 2pi/359, a whole turn, so the last entry repeats the first.
    EXPECT_EQ(g_tqIFace.cosTable[359], 1.0f);
    // Positive and this large only with both factors in single precision:
    // in double it would be about -2.4e-16, with one float factor -1.1e-7
    // or +1.7e-7.
    EXPECT_NEAR(g_tqIFace.sinTable[359], 6.805e-8f, 0.01e-8f);
    // A quarter of 360 entries is not a quarter turn.
    EXPECT_NEAR(g_tqIFace.cosTable[90], -0.0043755f, 0.0000005f);
    // Index 90 stands at 90 * 360 / 359 = 90.25 degrees. The sine there is about 0.99999, which
    // the tolerance of 1e-4 accepts.
    EXPECT_NEAR(g_tqIFace.sinTable[90], 1.0f, 1e-4f);
    for (int i = 0; i < 360; ++i) {
        // The squares add up to 1 when both tables use the same angle at index i.
        const float norm = g_tqIFace.sinTable[i] * g_tqIFace.sinTable[i] +
                           g_tqIFace.cosTable[i] * g_tqIFace.cosTable[i];
        EXPECT_NEAR(norm, 1.0f, 1e-6f) << i;
    }
}

// One message with the id of the video that received it. The defaulted equality lets a test
// compare a whole log with an expected vector, order included.
struct Call {
    int video;
    unsigned message;
    unsigned wparam;
    long lparam;
    bool operator==(const Call&) const = default;
};

// Logs its messages and its own deletion. Both vectors must outlive the video, because the
// destructor still writes through its pointer.
class LoggingVideo : public tqVideo {
public:
    LoggingVideo(std::vector<Call>* calls, std::vector<int>* deleted, int id)
        : calls_(calls), deleted_(deleted), id_(id) {}
    ~LoggingVideo() override { deleted_->push_back(id_); }
    void HandleMessage(unsigned message, unsigned wparam, long lparam) override {
        calls_->push_back({id_, message, wparam, lparam});
    }

private:
    std::vector<Call>* calls_;
    std::vector<int>* deleted_;
    int id_;
};

// Adds one to the test's counter on deletion, so a pack that is missed or deleted twice changes
// the total.
class CountedPack : public tqPack {
public:
    explicit CountedPack(int* deleted) : deleted_(deleted) {}
    ~CountedPack() override { ++*deleted_; }

private:
    int* deleted_;
};

class IFaceTest : public ::testing::Test {
protected:
    std::vector<Call> calls;
    std::vector<int> deletedVideos;
    int deletedPacks = 0;

    // Runs before the fixture's vectors and counter are destroyed, so a video or pack still in the
    // global lists records its deletion in live memory. Without it those objects would stay in the
    // lists with dangling pointers.
    void TearDown() override { g_tqIFace.Shutdown(); }
};

TEST_F(IFaceTest, ForwardsEveryMessageToEveryVideoInListOrder) {
    g_tqIFace.videos.Add(new LoggingVideo(&calls, &deletedVideos, 0));
    g_tqIFace.videos.Add(new LoggingVideo(&calls, &deletedVideos, 1));

    tqIFace::ForwardVideoMessage(nullptr, 0x0100, 65, -7);
    // Video 0 was added first and is called first. The -7 shows that the last value arrives with
    // its sign.
    EXPECT_EQ(calls, (std::vector<Call>{{0, 0x0100, 65, -7}, {1, 0x0100, 65, -7}}));
}

TEST_F(IFaceTest, ForwardingWithoutVideosDoesNothing) {
    tqIFace::ForwardVideoMessage(nullptr, 0x0200, 0, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(IFaceTest, ShutdownDeletesPackagesAndVideosOnce) {
    g_tqIFace.packs.Add(new CountedPack(&deletedPacks));
    g_tqIFace.packs.Add(new CountedPack(&deletedPacks));
    for (int id = 0; id < 3; ++id) {
        g_tqIFace.videos.Add(new LoggingVideo(&calls, &deletedVideos, id));
    }
    g_tqIFace.Shutdown();
    EXPECT_EQ(deletedPacks, 2);
    // Added as 0, 1, 2 and deleted from the last to the first.
    EXPECT_EQ(deletedVideos, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(g_tqIFace.packs.data, nullptr);
    EXPECT_EQ(g_tqIFace.videos.data, nullptr);

    g_tqIFace.Shutdown();
    EXPECT_EQ(deletedPacks, 2);
    EXPECT_EQ(deletedVideos.size(), 3u);
}

TEST_F(IFaceTest, ShutdownClearsTheSearchPathsAndTheSoundManager) {
    // Allocated with new because the path list holds pointers and clearing it deletes the strings.
    auto* prefix = new TQSTR();
    prefix->Set("somewhere/");
    g_tqIFace.path.prefixes.Add(prefix);
    g_tqIFace.sound.values.Add(5);

    g_tqIFace.Shutdown();
    EXPECT_EQ(g_tqIFace.path.prefixes.count, 0);
    EXPECT_EQ(g_tqIFace.sound.values.data, nullptr);
    // The opener keeps working without prefixes.
    EXPECT_EQ(tqFileOpenHook, &tqDefaultFileOpen);
}

// A mid-run Shutdown (the registers still exist) empties both registers.
TEST_F(IFaceTest, ShutdownClearsBothRegistersWhileTheyExist) {
    // Filled at start-up; an earlier case of this process may have cleared
    // them, and a cleared register takes registrations again.
    g_tqForceRegister.Register("Extra", nullptr);
    g_tqEmitterRegister.Register("Extra", nullptr);
    g_tqIFace.Shutdown();
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (const tqRegister* reg : {static_cast<const tqRegister*>(&g_tqForceRegister),
                                  static_cast<const tqRegister*>(&g_tqEmitterRegister)}) {
        EXPECT_EQ(reg->names.count, 0);
        EXPECT_EQ(reg->names.data, nullptr);
        EXPECT_EQ(reg->factories.buckets.count, 0);
    }
    // Creating from an emptied register gives null, even for a kind's own name such as Line.
    EXPECT_EQ(g_tqForceRegister.Create("Acc"), nullptr);
    EXPECT_EQ(g_tqEmitterRegister.Create("Line"), nullptr);
}

// Counts what the teardown does to it; with `letGo` its Terminate deletes
// the back-end itself and clears the device's pointer.
class CountingBackEnd : public RenderBackEnd {
public:
    CountingBackEnd(int* terminated, int* deleted, bool letGo)
        : terminated_(terminated), deleted_(deleted), letGo_(letGo) {}
    ~CountingBackEnd() override { ++*deleted_; }
    void Terminate() override {
        ++*terminated_;
        if (letGo_) {
            // The pointer is cleared before the object deletes itself, and no member is touched
            // afterwards. Shutdown has to look at the device's pointer again after Terminate;
            // deleting one it had saved would delete the object twice.
            g_tqRDevice.backEnd = nullptr;
            delete this;
        }
    }
    tqMeshBase* CreateMesh(int) override { return nullptr; }
    void SubmitMesh(tqMeshBase*) override {}

private:
    int* terminated_;
    int* deleted_;
    bool letGo_;
};

TEST_F(IFaceTest, ShutdownTerminatesAndDeletesTheRenderBackEndOnce) {
    // With false the deletion is left to Shutdown, with true it happens inside Terminate. Both
    // ways must end with one Terminate, one deletion and a null pointer.
    for (const bool letGo : {false, true}) {
        int terminated = 0;
        int deleted = 0;
        g_tqRDevice.backEnd = new CountingBackEnd(&terminated, &deleted, letGo);
        g_tqIFace.Shutdown();
        EXPECT_EQ(terminated, 1) << letGo;
        EXPECT_EQ(deleted, 1) << letGo;
        EXPECT_EQ(g_tqRDevice.backEnd, nullptr) << letGo;

        g_tqIFace.Shutdown();
        EXPECT_EQ(terminated, 1) << letGo;
        EXPECT_EQ(deleted, 1) << letGo;
    }
}

} // namespace
