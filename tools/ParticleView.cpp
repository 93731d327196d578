/*
 * Runs a live window on a cloud of particles: Run emits them once, opens the window, puts a
 * software renderer behind the device and then hands control to the application's message loop.
 * From there the work is driven by handlers, which share a single View through gView. A frame
 * timer tick advances the particles by a step and draws them, while keys, mouse drags and the
 * wheel change the same state and redraw. When the loop ends, Run unhooks the handlers, can save
 * the last frame as a picture, and releases the meshes before the renderer.
 */
#include "tools/ParticleView.h"

#include "platform/App.h"
#include "platform/MeshBase.h"
#include "platform/MsgMgr.h"
#include "platform/RDevice.h"
#include "platform/SoftRender.h"
#include "tools/ParticlePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tqview {

namespace {

// OnTimer tells the two timers apart by these ids, so they must differ.
constexpr unsigned int kFrameTimer = 1;
constexpr unsigned int kCloseTimer = 2;
constexpr unsigned int kFrameMs = 16;
constexpr std::uint32_t kBackground = 0x101820;

// Everything the handlers reach: they are plain functions.
struct View {
    tqEmitter* emitter = nullptr;
    std::vector<tqForce*> forces;
    Options options;
    tqApp* app = nullptr;
    tqSoftRender* render = nullptr;     // owned by g_tqRDevice
    std::unique_ptr<tqMeshBase> points; // the particles, a point list
    std::unique_ptr<tqMeshBase> floor;  // two triangles under the scene
    std::vector<TQVEC3> start;          // as emitted, for R
    // start, position and velocity run in parallel: index i is the same particle in all three, and
    // vertex i of the points mesh. The mesh is created once for that count, so the arrays must not
    // change length afterwards.
    std::vector<TQVEC3> position;
    std::vector<TQVEC3> velocity;
    // Counts simulation steps and doubles as the clock, since Step derives the time from it.
    long long step = 0;
    long long frames = 0;
    bool paused = false;
    float yaw = 30.0f;
    float pitch = 25.0f;
    float distance = 10.0f;
    TQVEC3 target;
    bool dragging = false;
    long dragX = 0;
    long dragY = 0;
};

// Points at a local of Run and is set only while the handlers are registered. They use it without
// a null check, so it must be set before Register(true) and cleared after Register(false).
View* gView = nullptr;

void Say(const char* text, long long value) {
    std::printf("%s %lld\n", text, value);
    std::fflush(stdout);
}

// Semi-implicit Euler, as the picture's path takes its steps.
void Step(View& v) {
    const float dt = v.options.dt;
    // Multiplying the step count avoids the rounding error that adding dt up would gather. Step
    // 100 with a dt of 0.01 is time 1.
    const float time = static_cast<float>(v.step) * dt;
    for (std::size_t i = 0; i < v.position.size(); ++i) {
        TQVEC3& p = v.position[i];
        TQVEC3& u = v.velocity[i];
        // The forces work on the same position and velocity in turn, so each sees what the earlier
        // ones changed and their order can matter.
        for (tqForce* force : v.forces) {
            force->Apply(dt, &p, &u, 1.0f, time);
        }
        // The velocity is already the new one here: a particle at rest that the forces bring to
        // speed 2 moves by 1 in this same step when dt is 0.5.
        p.x += u.x * dt;
        p.y += u.y * dt;
        p.z += u.z * dt;
    }
    ++v.step;
}

// Slow particles blue, fast ones orange.
std::uint32_t SpeedColour(const TQVEC3& u) {
    const float speed = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // A finite velocity can still square past a float's range: that is the
    // fastest colour, not NaN (whose cast to an integer is undefined).
    const float t = std::isfinite(speed) ? speed / (speed + 2.0f) : 1.0f;
    auto mix = [t](int from, int to) {
        return static_cast<std::uint32_t>(static_cast<float>(from) +
                                          (static_cast<float>(to - from)) * t);
    };
    // The speed is squeezed into 0 to 1 with the midpoint at 2, so no upper limit need be known.
    // Speed 2 gives t = 0.5 and, after truncation, red 162, green 140 and blue 147.
    return 0xC0000000u | (mix(70, 255) << 16) | (mix(130, 150) << 8) | mix(255, 40);
}

void FillPoints(View& v) {
    void* data = nullptr;
    v.points->Lock(&data, nullptr);
    auto* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; bytes != nullptr && i < v.position.size(); ++i) {
        // Stride and offsets come from the mesh, so the vertex layout is not assumed here; memcpy
        // also avoids relying on alignment.
        unsigned char* vertex = bytes + i * static_cast<std::size_t>(v.points->stride);
        const TQVEC3& p = v.position[i];
        // Particles that left the numbers behind are drawn nowhere.
        const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        // A particle that is not finite keeps its slot, with zeros for place and colour, so later
        // vertices still match their particles.
        const float xyz[3] = {finite ? p.x : 0.0f, finite ? p.y : 0.0f, finite ? p.z : 0.0f};
        const std::uint32_t argb = finite ? SpeedColour(v.velocity[i]) : 0u;
        std::memcpy(vertex + v.points->positionOffset, xyz, sizeof xyz);
        std::memcpy(vertex + v.points->diffuseOffset, &argb, sizeof argb);
    }
    v.points->Unlock();
}

void Render(View& v) {
    tqSoftRender& r = *v.render;
    r.Clear(kBackground);
    // The camera is written to the renderer before the meshes are submitted, so floor and
    // particles share it.
    tqSoftRender::OrbitView(v.yaw, v.pitch, v.distance, v.target,
                            static_cast<float>(r.width) / static_cast<float>(r.height),
                            r.transform);
    v.floor->Submit();
    FillPoints(v);
    v.points->Submit();
    r.Present();
    // Dragging, zooming and restarting also draw, so this count can run ahead of the steps.
    ++v.frames;
}

void Restart(View& v) {
    // The saved cloud is copied back rather than emitted again, so the same particles return. They
    // start at rest and at time zero, as in Run; the pause state is left alone.
    v.position = v.start;
    std::fill(v.velocity.begin(), v.velocity.end(), TQVEC3{});
    v.step = 0;
}

// [SECTION] Handlers

void OnTimer(long id, TIMERPROC*) {
    View& v = *gView;
    if (id == static_cast<long>(kCloseTimer)) {
        PostMessageA(v.app->window, WM_CLOSE, 0, 0);
    } else if (id == static_cast<long>(kFrameTimer) && !v.paused) {
        // One tick is one step of dt, however long the tick took to arrive, so the pace on screen
        // follows the timer and not dt.
        Step(v);
        Render(v);
    }
}

void OnKeyDown(long key, long lparam) {
    View& v = *gView;
    // Bit 30 of a key message's lparam says the key was already down. Space and R ignore such
    // repeats, whereas holding S keeps stepping.
    const bool repeat = (static_cast<unsigned long>(lparam) & (1ul << 30)) != 0;
    if (key == VK_ESCAPE) {
        PostMessageA(v.app->window, WM_CLOSE, 0, 0);
    } else if (key == VK_SPACE && !repeat) {
        v.paused = !v.paused;
        Say(v.paused ? "paused at step" : "running from step", v.step);
    } else if (key == 'S' && v.paused) {
        Step(v);
        Render(v);
        Say("stepped to", v.step);
    } else if (key == 'R' && !repeat) {
        Restart(v);
        Render(v);
        Say("restarted at step", v.step);
    }
}

void OnButtonDown(long button, long x, long y) {
    if (button == 0) {
        gView->dragging = true;
        gView->dragX = x;
        gView->dragY = y;
    }
}

void OnButtonUp(long button, long, long) {
    if (button == 0) {
        gView->dragging = false;
    }
}

// Client coordinates come as 16-bit halves: left of or above the window
// they are negative numbers taken unsigned.
long Signed16(long value) {
    // 65526 becomes -10, for example.
    return static_cast<long>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

void OnMouseMove(long x, long y) {
    View& v = *gView;
    if (!v.dragging) {
        return;
    }
    // Both ends are made signed before subtracting. A drag from 3 to -2 arrives as 3 and 65534 and
    // gives -5, not a jump of 65531.
    const long dx = Signed16(x) - Signed16(v.dragX);
    const long dy = Signed16(y) - Signed16(v.dragY);
    v.dragX = x;
    v.dragY = y;
    v.yaw -= static_cast<float>(dx) * 0.5f;
    // Keeps the angle small over long drags: 350 degrees and a move of -40 pixels make 370, which
    // wraps to 10.
    v.yaw = v.yaw > 360.0f ? v.yaw - 360.0f : v.yaw < -360.0f ? v.yaw + 360.0f : v.yaw;
    v.pitch = std::clamp(v.pitch + static_cast<float>(dy) * 0.5f, -89.0f, 89.0f);
    Render(v);
}

void OnMouseWheel(long wparam) {
    View& v = *gView;
    // The wheel's turn is the signed high half of wparam: 0xFF88 there is -120. Only its sign is
    // used below.
    const auto delta = static_cast<std::int16_t>(static_cast<std::uint32_t>(wparam) >> 16);
    // The two factors are reciprocal, so a notch in and a notch out cancel: 10 to 9 and back to
    // 10. The lower limit keeps the distance above zero.
    v.distance = std::clamp(v.distance * (delta > 0 ? 0.9f : 1.0f / 0.9f), 0.01f, 1.0e6f);
    Render(v);
}

void OnMessage(HWND, unsigned int message, unsigned int, long) {
    // Exposure: the frame as it is, again.
    if (message == WM_PAINT && gView->render != nullptr) {
        gView->render->Present();
    }
}

void OnIdle() {
    // Frames come by the timer; until then nothing is to be done.
    WaitMessage();
}

void Register(bool add) {
    // The two branches must list the same handlers: one left registered would run with gView null.
    tqMsgMgr& m = g_tqMsgMgr;
    if (add) {
        m.onTimer.Add(OnTimer);
        m.onKeyDown.Add(OnKeyDown);
        m.onButtonDown.Add(OnButtonDown);
        m.onButtonUp.Add(OnButtonUp);
        m.onMouseMove.Add(OnMouseMove);
        m.onMouseWheel.Add(OnMouseWheel);
        m.onMessage.Add(OnMessage);
        m.onIdle.Add(OnIdle);
    } else {
        m.onTimer.Remove(OnTimer);
        m.onKeyDown.Remove(OnKeyDown);
        m.onButtonDown.Remove(OnButtonDown);
        m.onButtonUp.Remove(OnButtonUp);
        m.onMouseMove.Remove(OnMouseMove);
        m.onMouseWheel.Remove(OnMouseWheel);
        m.onMessage.Remove(OnMessage);
        m.onIdle.Remove(OnIdle);
    }
}

// The camera looks at the middle of the emitted cloud from far enough to
// see all of it; the floor spans it at its lowest point.
void Frame(View& v) {
    TQVEC3 lo{0.0f, 0.0f, 0.0f};
    TQVEC3 hi{0.0f, 0.0f, 0.0f};
    bool any = false;
    for (const TQVEC3& p : v.start) {
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) {
            continue;
        }
        // The first finite point replaces the box instead of widening it, otherwise the origin
        // would always count as part of the cloud. With no finite point the box stays at the
        // origin.
        lo = any ? TQVEC3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : p;
        hi = any ? TQVEC3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : p;
        any = true;
    }
    v.target = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    // The floor of 1 keeps a single point or an empty cloud from giving distance zero. A cloud 4
    // wide, 2 high and 3 deep has extent 4, so distance 8.8 and a ground square 8 on a side.
    const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1.0f});
    v.distance = extent * 2.2f;

    const float half = extent;
    const float y = lo.y;
    const float corners[4][3] = {{v.target.x - half, y, v.target.z - half},
                                 {v.target.x + half, y, v.target.z - half},
                                 {v.target.x + half, y, v.target.z + half},
                                 {v.target.x - half, y, v.target.z + half}};
    const std::uint32_t colours[4] = {0xFF283848u, 0xFF304860u, 0xFF385070u, 0xFF203040u};
    v.floor->Create(tqMeshBase::kPosition | tqMeshBase::kDiffuse, 4, 6);
    v.floor->SetPrimitiveType(tqSoftRender::kTriangleList);
    void* data = nullptr;
    v.floor->Lock(&data, nullptr);
    auto* bytes = static_cast<unsigned char*>(data);
    for (int i = 0; i < 4; ++i) {
        unsigned char* vertex = bytes + i * v.floor->stride;
        std::memcpy(vertex + v.floor->positionOffset, corners[i], sizeof corners[i]);
        std::memcpy(vertex + v.floor->diffuseOffset, &colours[i], sizeof colours[i]);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        v.floor->SetIndex(i, order[i]);
    }
    v.floor->Unlock();
}

int Fail(const std::string& message) {
    // Returns the failure status, so callers can report and leave in one statement.
    std::fprintf(stderr, "tq_particles: %s\n", message.c_str());
    return 1;
}

tqplot::Image FrameImage(const tqSoftRender& r) {
    tqplot::Image image;
    image.width = r.width;
    image.height = r.height;
    image.rgb.reserve(r.pixels.size() * 3);
    for (const std::uint32_t p : r.pixels) {
        // The top byte is dropped and the rest split into red, green and blue: 0x101820 becomes
        // 16, 24, 32.
        image.rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        image.rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        image.rgb.push_back(static_cast<std::uint8_t>(p));
    }
    return image;
}

} // namespace

int Run(tqEmitter& emitter, const std::vector<tqForce*>& forces, const Options& options) {
    tqApp* app = tqApp::current;
    if (app == nullptr) {
        return Fail("no application window object");
    }
    View v;
    v.emitter = &emitter;
    v.forces = forces;
    v.options = options;
    v.app = app;
    const TQVEC3 origin{0.0f, 0.0f, 0.0f};
    v.start.reserve(static_cast<std::size_t>(options.count));
    for (long long i = 0; i < options.count; ++i) {
        v.start.push_back(emitter.Emit(origin));
    }
    v.position = v.start;
    v.velocity.assign(v.start.size(), TQVEC3{});

    if (!app->Open("tq_particles", options.width, options.height, 32, false, 0, 0)) {
        return Fail("cannot open the window");
    }
    if (!tq::win32::HasRealDisplay()) {
        app->Shutdown();
        return Fail("--window needs a display (DISPLAY or WAYLAND_DISPLAY), and there is none");
    }
    auto* render = new tqSoftRender();
    // The old back-end is released before its pointer is overwritten. From the next line on the
    // device owns the new renderer, and v.render only borrows it.
    g_tqRDevice.ReleaseBackEnd();
    g_tqRDevice.backEnd = render;
    v.render = render;
    if (!render->Attach(app->window, options.width, options.height)) {
        app->Shutdown();
        return Fail("cannot make a frame of that size");
    }
    v.points.reset(render->CreateMesh(1));
    v.floor.reset(render->CreateMesh(1));
    if (!v.points->Create(tqMeshBase::kPosition | tqMeshBase::kDiffuse,
                          static_cast<int>(v.start.size()), 0)) {
        app->Shutdown();
        return Fail("too many particles for one mesh");
    }
    v.points->SetPrimitiveType(tqSoftRender::kPointList);
    Frame(v);

    gView = &v;
    Register(true);
    // The close timer is started only for a positive number of seconds; otherwise the window stays
    // until it is closed by hand.
    if (app->StartTimer(kFrameTimer, kFrameMs, nullptr) == 0 ||
        (options.seconds > 0 &&
         app->StartTimer(kCloseTimer, static_cast<unsigned int>(options.seconds * 1000), nullptr) ==
             0)) {
        Register(false);
        gView = nullptr;
        app->Shutdown();
        return Fail("cannot start the timers");
    }
    // Shows the cloud as emitted, at step 0, before the first tick moves it.
    Render(v);
    std::printf("window %dx%d, %lld particles\n", options.width, options.height, options.count);
    std::fflush(stdout);
    app->Run();
    Register(false);
    gView = nullptr;
    std::printf("closed after %lld steps, %lld frames\n", v.step, v.frames);
    std::fflush(stdout);

    int status = 0;
    // The picture is taken from the renderer's pixels, so it must come before the back-end is
    // released. A failed write changes the status but still goes through the teardown below.
    if (options.png != nullptr) {
        std::string error;
        if (!tqplot::WritePng(options.png, FrameImage(*render), &error)) {
            status = Fail(std::string("cannot write ") + options.png + ": " + error);
        }
    }
    // The meshes go before their back-end; the device's teardown deletes it.
    v.points.reset();
    v.floor.reset();
    g_tqRDevice.ReleaseBackEnd();
    return status;
}

} // namespace tqview
