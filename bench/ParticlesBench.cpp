// tq_bench_particles: particles per second through each force's Apply and
// each emitter's Emit, called through the base class as a particle loop
// would, beside one rand() call, the cost every draw of an emitter pays.
// Apply runs over a block of particles in memory; Emit returns positions
// that are summed, so neither is optimised away.
#include "particles/Emitter.h"
#include "particles/Force.h"
#include "particles/PointEmitters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Particles per iteration of BM_Apply, which multiplies its item count by this.
constexpr int kParticles = 4096;

// Parallel arrays: index i in all three belongs to the same particle.
struct Particles {
    std::vector<TQVEC3> position;
    std::vector<TQVEC3> velocity;
    std::vector<float> mass;
};

// The fixed seed makes the particles the same for every force measured.
Particles MakeParticles() {
    Particles p;
    std::srand(1);
    for (int i = 0; i < kParticles; ++i) {
        // Gives -10 to 10 in steps of 0.01: a remainder of 1534 becomes 534, then 5.34.
        const auto r = [] { return static_cast<float>(std::rand() % 2001 - 1000) / 100.0f; };
        p.position.push_back({r(), r(), r()});
        p.velocity.push_back({r(), r(), r()});
        // Masses cycle through 1 to 7, so none is zero.
        p.mass.push_back(1.0f + static_cast<float>(i % 7));
    }
    return p;
}

void BM_Rand(benchmark::State& state) {
    std::srand(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::rand());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_Apply(benchmark::State& state, tqForce* (*make)()) {
    // Built by the factory on entry and owned here, so the library's repeated calls of this
    // function each start with a new force.
    const std::unique_ptr<tqForce> force(make());
    TQVEC3 origin{0.5f, 0.25f, -0.5f};
    // The force holds the address, not a copy, so origin must stay alive while Apply runs.
    force->origin = &origin;
    Particles p = MakeParticles();
    float time = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            const auto k = static_cast<std::size_t>(i);
            force->Apply(0.001f, &p.position[k], &p.velocity[k], p.mass[k], time);
        }
        // Advances by the same step that Apply receives, once per pass over the block, so the
        // particles of one pass share a time.
        time += 0.001f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kParticles);
}

void BM_Emit(benchmark::State& state, tqEmitter* (*make)()) {
    const std::unique_ptr<tqEmitter> emitter(make());
    const TQVEC3 origin{1.0f, 2.0f, 3.0f};
    std::srand(1);
    TQVEC3 sum;
    for (auto _ : state) {
        const TQVEC3 p = emitter->Emit(origin);
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    // Makes the sum count as used; otherwise the additions, and whatever the compiler could see of
    // Emit, might be dropped.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// 1000 points on a circle.
tqEmitter* MakePoints() {
    // Ownership passes to the caller; BM_Emit puts the emitter in a unique_ptr.
    auto* e = new tqEmitterPoints;
    for (int i = 0; i < 1000; ++i) {
        // The factor is a full turn divided by 1000, so i = 250 lands a quarter of the way round,
        // at about (0, 0, 1).
        const double a = i * 0.00628318530717958648;
        e->points.Add({static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a))});
    }
    return e;
}

// A 32 x 32 grid of quads, two triangles each: 1089 vertices of position,
// normal, diffuse and one texture set (stride 36), 16-bit indices.
tqEmitter* MakeMesh() {
    auto* e = new tqEmitterMesh;
    constexpr int kSide = 32;
    constexpr int kRow = kSide + 1;
    tqMeshBase& mesh = e->mesh;
    // Room for 33 * 33 = 1089 vertices and 32 * 32 * 6 = 6144 indices; the loops below fill
    // exactly these counts.
    mesh.Create(tqMeshBase::kPosition | tqMeshBase::kNormal | tqMeshBase::kDiffuse | 0x100,
                kRow * kRow, kSide * kSide * 6);
    void* v = nullptr;
    mesh.Lock(&v, nullptr);
    for (int i = 0; i < kRow * kRow; ++i) {
        const float p[3] = {static_cast<float>(i % kRow), 0.0f, static_cast<float>(i / kRow)};
        // Position sits at the start of a vertex, and stepping by stride passes over the other
        // attributes, which are not written here. Vertex 34 is (1, 0, 1) and starts at byte 1224.
        std::memcpy(static_cast<char*>(v) + i * mesh.stride, p, sizeof p);
    }
    mesh.Unlock();
    int k = 0;
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            // a is the quad's first corner, a + 1 its neighbour in x and a + kRow the one in z.
            // The first quad gives 0, 1, 33 and 1, 34, 33, two triangles that share the edge from
            // 1 to 33.
            const int a = z * kRow + x;
            for (const int index : {a, a + 1, a + kRow, a + 1, a + kRow + 1, a + kRow}) {
                mesh.SetIndex(k++, index);
            }
        }
    }
    return e;
}

} // namespace

BENCHMARK(BM_Rand);
BENCHMARK_CAPTURE(BM_Apply, Acc, tqCreateForceAcceler);
BENCHMARK_CAPTURE(BM_Apply, Push, tqCreateForcePush);
BENCHMARK_CAPTURE(BM_Apply, Gravity, tqCreateForceGravity);
BENCHMARK_CAPTURE(BM_Apply, Twirl, tqCreateForceTwirl);
BENCHMARK_CAPTURE(BM_Apply, Rotate, tqCreateForceRotate);
BENCHMARK_CAPTURE(BM_Apply, Wave, tqCreateForceWave);
BENCHMARK_CAPTURE(BM_Emit, Line, tqCreateEmitterLine);
BENCHMARK_CAPTURE(BM_Emit, Rect, tqCreateEmitterRect);
BENCHMARK_CAPTURE(BM_Emit, Plane, tqCreateEmitterPlane);
BENCHMARK_CAPTURE(BM_Emit, Disk, tqCreateEmitterDisk);
BENCHMARK_CAPTURE(BM_Emit, Sphere, tqCreateEmitterSphere);
BENCHMARK_CAPTURE(BM_Emit, Points, MakePoints);
BENCHMARK_CAPTURE(BM_Emit, Mesh, MakeMesh);

BENCHMARK_MAIN();
