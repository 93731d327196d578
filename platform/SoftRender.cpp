// [SECTION] The frame and its window
// [SECTION] Meshes
// [SECTION] Rasterising
// [SECTION] Views
#include "platform/SoftRender.h"

#include "platform/MeshBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Screen coordinates are clamped this far out (pixels), which keeps every
// edge product and every blend within 64 bits.
constexpr float kGuard = 16384.0f;
// Points nearer than this to the eye (in clip w) are not drawn.
constexpr float kNearW = 1e-4f;

// One 8-bit channel of 0xAARRGGBB: shift 24 is alpha, 16 red, 8 green, 0 blue.
std::uint32_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

} // namespace

// [SECTION] The frame and its window

tqSoftRender::~tqSoftRender() = default;

// With pixels empty, SubmitMesh and Present return at once until Attach sets up a new frame.
void tqSoftRender::Terminate() {
    pixels = {};
    depth = {};
    width = 0;
    height = 0;
    window = nullptr;
}

bool tqSoftRender::Attach(HWND target, int frameWidth, int frameHeight) {
    // Checked before anything is changed, so a refused size leaves the earlier frame usable. The
    // upper limit equals kGuard: a wider frame would reach past the guard band, and its far pixels
    // could not be drawn.
    if (frameWidth < 1 || frameHeight < 1 || frameWidth > 16384 || frameHeight > 16384) {
        return false;
    }
    window = target;
    width = frameWidth;
    height = frameHeight;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    pixels.assign(size, 0);
    depth.assign(size, kFar);
    return true;
}

void tqSoftRender::Clear(std::uint32_t rgb) {
    // The top byte is kept zero, as Triangle and Point also leave it.
    std::fill(pixels.begin(), pixels.end(), rgb & 0x00FFFFFFu);
    // Depth must go back to kFar with the colours, or surfaces of the previous frame would hide
    // the new ones.
    std::fill(depth.begin(), depth.end(), kFar);
}

bool tqSoftRender::Present() {
    // The null test matters because GetDC with a null window answers the device context of the
    // whole screen.
    if (window == nullptr || pixels.empty()) {
        return false;
    }
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top to bottom, as the frame holds them
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the vector's rows can be handed over as they lie.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return false;
    }
    const int lines =
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    // Released before the result is judged, so success and failure both give the context back. The
    // call answers the number of lines set; anything but the full height counts as failure.
    ReleaseDC(window, dc);
    return lines == height;
}

// [SECTION] Meshes

tqMeshBase* tqSoftRender::CreateMesh(int /*kind*/) {
    auto* mesh = new tqMeshBase();
    mesh->stateWord |= tqMeshBase::kBackEnd;
    return mesh;
}

// Reads the mesh between Lock and Unlock and draws at once with the current transform. Points go
// through Project to Point, triangles through ClipTriangle; other primitive types draw nothing.
// Meshes without positions or vertices are ignored.
void tqSoftRender::SubmitMesh(tqMeshBase* mesh) {
    if (mesh == nullptr || pixels.empty() || (mesh->format & tqMeshBase::kPosition) == 0 ||
        mesh->vertexCount <= 0) {
        return;
    }
    void* vertexData = nullptr;
    void* indexData = nullptr;
    mesh->Lock(&vertexData, &indexData);
    const auto* base = static_cast<const unsigned char*>(vertexData);
    if (base == nullptr) {
        // Lock has been called by now, so this early exit needs its own Unlock.
        mesh->Unlock();
        return;
    }
    const bool diffuse = (mesh->format & tqMeshBase::kDiffuse) != 0;
    const bool sized = (mesh->format & tqMeshBase::kPointSize) != 0;
    // Vertex i, projected; its elements are copied out, as the interleaved
    // data need not be aligned for floats.
    struct Corner {
        float position[3];
        std::uint32_t argb;
    };
    auto corner = [&](std::int32_t i) {
        const unsigned char* v =
            base + static_cast<std::size_t>(i) * static_cast<std::size_t>(mesh->stride);
        Corner out{};
        std::memcpy(out.position, v + mesh->positionOffset, sizeof out.position);
        // The device's colour is the default, replaced only when the vertices carry their own.
        out.argb = colour;
        if (diffuse) {
            std::memcpy(&out.argb, v + mesh->diffuseOffset, sizeof out.argb);
        }
        return out;
    };
    // Used for points only; triangle corners stay in object coordinates because ClipTriangle may
    // have to cut them before projection.
    auto vertex = [&](std::int32_t i, std::int32_t* size) {
        const unsigned char* v =
            base + static_cast<std::size_t>(i) * static_cast<std::size_t>(mesh->stride);
        const Corner c = corner(i);
        if (size != nullptr) {
            *size = pointSize;
            // A vertex size is cut to whole pixels, 3.9 to 3. The range limit applies to vertex
            // sizes only; pointSize is taken as it stands.
            if (sized) {
                float s = 0.0f;
                std::memcpy(&s, v + mesh->pointSizeOffset, sizeof s);
                // Sizes that are no number or out of reason draw one pixel.
                *size = s >= 1.0f && s <= 64.0f ? static_cast<std::int32_t>(s) : 1;
            }
        }
        return Project(c.position, c.argb);
    };
    if (mesh->primitiveType == kPointList) {
        for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
            std::int32_t size = 0;
            const Projected p = vertex(i, &size);
            Point(p, size);
        }
    } else if (mesh->primitiveType == kTriangleList) {
        const bool indexed = mesh->indexCount > 0 && indexData != nullptr;
        // Without indices, left-over vertices are dropped: 8 vertices give 6 corners, two
        // triangles.
        const std::int32_t corners = indexed ? mesh->triangleCount * 3 : mesh->vertexCount / 3 * 3;
        for (std::int32_t i = 0; i + 2 < corners; i += 3) {
            std::int32_t at[3] = {i, i + 1, i + 2};
            bool valid = true;
            for (std::int32_t& k : at) {
                // k begins as a position in the index list and becomes a vertex number. corner()
                // does no range check, so a bad index has to be caught here; it costs only its own
                // triangle.
                k = indexed ? mesh->GetIndex(k) : k;
                valid = valid && k >= 0 && k < mesh->vertexCount;
            }
            if (valid) {
                const Corner a = corner(at[0]);
                const Corner b = corner(at[1]);
                const Corner c = corner(at[2]);
                ClipTriangle(a.position, a.argb, b.position, b.argb, c.position, c.argb);
            }
        }
    }
    mesh->Unlock();
}

// [SECTION] Rasterising

tqSoftRender::Projected tqSoftRender::Project(const float* p, std::uint32_t argb) const {
    // Row-major with column vectors: m[3], m[7] and m[11] hold the translation. The division by w
    // is left to ToScreen.
    const float* m = transform;
    const float cx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    const float cy = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
    const float cz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    const float cw = m[12] * p[0] + m[13] * p[1] + m[14] * p[2] + m[15];
    return ToScreen(cx, cy, cz, cw, argb);
}

// Example for a 640 by 480 frame: clip (0.5, 0, 0.25, 1) lands at pixel (480, 240), stored as x
// 7680 and y 3840 in sixteenths, with z 262143.
tqSoftRender::Projected tqSoftRender::ToScreen(float cx, float cy, float cz, float cw,
                                               std::uint32_t argb) const {
    // The early returns hand this back with visible false, which callers test before using the
    // coordinates.
    Projected out{0, 0, kFar, argb, false};
    // The negated test also drops a w that is not a number.
    if (!(cw > kNearW)) {
        return out;
    }
    const float sx = (cx / cw + 1.0f) * 0.5f * static_cast<float>(width);
    // Clip y points up while rows run down, hence the subtraction: y equal to w is the top row's
    // edge.
    const float sy = (1.0f - cy / cw) * 0.5f * static_cast<float>(height);
    const float sz = cz / cw;
    // Only a NaN differs from itself. It would pass through the clamps, and converting it to an
    // integer is undefined; infinities are simply clamped.
    if (!(sx == sx) || !(sy == sy) || !(sz == sz)) {
        return out;
    }
    const float gx = std::clamp(sx, -kGuard, kGuard);
    const float gy = std::clamp(sy, -kGuard, kGuard);
    // Floor after adding a half rounds alike on both sides of zero: 10.3 becomes 165 and -10.3
    // becomes -165, where a bare cast would give -164.
    out.x = static_cast<std::int32_t>(std::floor(gx * 16.0f + 0.5f));
    out.y = static_cast<std::int32_t>(std::floor(gy * 16.0f + 0.5f));
    const float z = std::clamp(sz, 0.0f, 1.0f);
    out.z = static_cast<std::uint32_t>(z * static_cast<float>(kFar));
    // Judged on the depth before clamping; otherwise points outside the range would look as if
    // they lay on its ends.
    out.visible = sz >= 0.0f && sz <= 1.0f;
    return out;
}

// Projects the corners first and passes an unproblematic triangle straight to Triangle. Only the
// others pay for clipping, which cuts a polygon plane by plane and draws the rest as a fan.
void tqSoftRender::ClipTriangle(const float* a, std::uint32_t argbA, const float* b,
                                std::uint32_t argbB, const float* c, std::uint32_t argbC) {
    const Projected pa = Project(a, argbA);
    const Projected pb = Project(b, argbB);
    const Projected pc = Project(c, argbC);
    // 28.4 coordinates at the guard band's edge are where it clamped.
    constexpr std::int32_t kBand = static_cast<std::int32_t>(kGuard) * 16;
    auto inBand = [](const Projected& p) {
        // The comparisons are strict because a clamped coordinate lands exactly on the band, 16384
        // * 16 = 262144, and can't be told from a true one there.
        return p.visible && p.x > -kBand && p.x < kBand && p.y > -kBand && p.y < kBand;
    };
    if (inBand(pa) && inBand(pb) && inBand(pc)) {
        Triangle(pa, pb, pc);
        return;
    }
    // Corners the guard band clamps, or behind the eye or outside the depth
    // range, would bend or drop the triangle: it is cut down to the part
    // inside, in clip space (doubles: no overflow for any float corner).
    struct Clip {
        double v[4]; // x, y, z, w
        double rgba[4];
    };
    const float* m = transform;
    // Same product as Project, but w is kept undivided: cutting an edge by linear interpolation is
    // correct only before the perspective division. rgba is filled from alpha down to blue.
    auto toClip = [m](const float* p, std::uint32_t argb) {
        Clip out{};
        for (int row = 0; row < 4; ++row) {
            const float* r = m + row * 4;
            out.v[row] = static_cast<double>(r[0]) * static_cast<double>(p[0]) +
                         static_cast<double>(r[1]) * static_cast<double>(p[1]) +
                         static_cast<double>(r[2]) * static_cast<double>(p[2]) +
                         static_cast<double>(r[3]);
        }
        for (int k = 0; k < 4; ++k) {
            out.rgba[k] = static_cast<double>(Channel(argb, 24 - 8 * k));
        }
        return out;
    };
    // Each plane adds at most one corner to a convex polygon: 3 + 7.
    constexpr int kMostCorners = 10;
    Clip polygon[kMostCorners] = {toClip(a, argbA), toClip(b, argbB), toClip(c, argbC)};
    int count = 3;
    for (int i = 0; i < count; ++i) {
        for (const double x : polygon[i].v) {
            // A corner that is not finite would make the distances and cut positions below
            // meaningless, so the whole triangle is dropped.
            if (!std::isfinite(x)) {
                return;
            }
        }
    }
    // |x / w| and |y / w| up to these keep the screen within the guard band.
    const double bandX = 2.0 * static_cast<double>(kGuard) / width - 1.0;
    const double bandY = 2.0 * static_cast<double>(kGuard) / height - 1.0;
    // Planes as (x, y, z, w, constant) weights; inside where the sum >= 0.
    const double planes[7][5] = {
        {0, 0, 0, 1, -2.0 * static_cast<double>(kNearW)},
        {0, 0, 1, 0, 0},
        {0, 0, -1, 1, 0},
        {-1, 0, 0, bandX, 0},
        {1, 0, 0, bandX, 0},
        {0, -1, 0, bandY, 0},
        {0, 1, 0, bandY, 0},
    };
    // The polygon left by one plane is the input of the next.
    for (const auto& plane : planes) {
        auto distance = [&plane](const Clip& p) {
            return plane[0] * p.v[0] + plane[1] * p.v[1] + plane[2] * p.v[2] + plane[3] * p.v[3] +
                   plane[4];
        };
        Clip kept[kMostCorners];
        int keptCount = 0;
        // Rounding can make the cut polygon a hair less than convex, and
        // then a plane could cut it more than twice; such slivers are dropped.
        auto keep = [&](const Clip& p) {
            if (keptCount == kMostCorners) {
                return false;
            }
            kept[keptCount++] = p;
            return true;
        };
        for (int i = 0; i < count; ++i) {
            const Clip& p = polygon[i];
            // The remainder joins the last corner back to the first, closing the outline.
            const Clip& q = polygon[(i + 1) % count];
            const double dp = distance(p);
            const double dq = distance(q);
            if (dp >= 0 && !keep(p)) {
                return;
            }
            if ((dp >= 0) != (dq >= 0)) {
                // One distance is negative and the other is not, so the divisor can't be zero.
                // Distances 3 and -1 give t = 0.75, three quarters of the way from p to q. A
                // corner exactly on the plane may be stored twice; Triangle discards the resulting
                // triangle without area.
                const double t = dp / (dp - dq);
                Clip cut{};
                for (int k = 0; k < 4; ++k) {
                    cut.v[k] = p.v[k] + t * (q.v[k] - p.v[k]);
                    cut.rgba[k] = p.rgba[k] + t * (q.rgba[k] - p.rgba[k]);
                }
                if (!keep(cut)) {
                    return;
                }
            }
        }
        std::copy(kept, kept + keptCount, polygon);
        count = keptCount;
        // A triangle wholly outside one plane ends here with no corners left.
        if (count < 3) {
            return;
        }
    }
    Projected screen[kMostCorners];
    for (int i = 0; i < count; ++i) {
        const Clip& p = polygon[i];
        std::uint32_t argb = 0;
        for (int k = 0; k < 4; ++k) {
            // Rounded to the nearest whole value; the clamp stops a rounding error from spilling
            // into the neighbouring channel.
            const double channel = std::clamp(std::floor(p.rgba[k] + 0.5), 0.0, 255.0);
            argb |= static_cast<std::uint32_t>(channel) << (24 - 8 * k);
        }
        // Corners on the planes may round a hair outside: they are inside.
        const auto w = static_cast<float>(std::max(p.v[3], 2.0 * static_cast<double>(kNearW)));
        // Clamped against the same float w that ToScreen divides by, so z / w stays in 0..1 and
        // the corner remains visible.
        const float z = std::clamp(static_cast<float>(p.v[2]), 0.0f, w);
        screen[i] = ToScreen(static_cast<float>(p.v[0]), static_cast<float>(p.v[1]), z, w, argb);
    }
    // A fan from corner 0 covers a convex polygon: five corners give (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < count; ++i) {
        Triangle(screen[0], screen[i], screen[i + 1]);
    }
}

// Tests pixel centres against the three edges and uses the same edge values as weights for depth
// and colour. Both windings are drawn. Alpha is ignored: triangles cover what lies behind them.
void tqSoftRender::Triangle(const Projected& a, const Projected& bIn, const Projected& cIn) {
    if (!a.visible || !bIn.visible || !cIn.visible) {
        return;
    }
    using I64 = std::int64_t;
    // Twice the signed area of p, q and the point. With rows running down, it is positive when the
    // three go clockwise on screen.
    auto edge = [](const Projected& p, const Projected& q, I64 x, I64 y) {
        return static_cast<I64>(q.x - p.x) * (y - p.y) - static_cast<I64>(q.y - p.y) * (x - p.x);
    };
    const Projected* b = &bIn;
    const Projected* c = &cIn;
    I64 area = edge(a, *b, c->x, c->y);
    // Coinciding or collinear corners would otherwise lead to a division by zero below.
    if (area == 0) {
        return;
    }
    if (area < 0) {
        // Swapping the pointers makes the order clockwise, which topLeft relies on, and each
        // corner keeps its own depth and colour.
        std::swap(b, c);
        area = -area;
    }
    // Pixels on an edge belong to the triangle on its top or left side
    // only, so triangles that share an edge draw each pixel once.
    auto topLeft = [](const Projected& p, const Projected& q) {
        return (q.y == p.y && q.x > p.x) || q.y < p.y;
    };
    // Edge values are whole numbers, so a bias of -1 turns "at least 0" into "above 0": a centre
    // exactly on such an edge is left to the neighbour.
    const I64 bias0 = topLeft(*b, *c) ? 0 : -1;
    const I64 bias1 = topLeft(*c, a) ? 0 : -1;
    const I64 bias2 = topLeft(a, *b) ? 0 : -1;

    // The box rounds outwards, so x 165 gives 10 as a minimum and 11 as a maximum; the edge tests
    // settle the rest. Limiting it to the frame is what keeps the pixel index in range.
    const std::int32_t minX = std::max(0, std::min({a.x, b->x, c->x}) >> 4);
    const std::int32_t maxX = std::min(width - 1, (std::max({a.x, b->x, c->x}) + 15) >> 4);
    const std::int32_t minY = std::max(0, std::min({a.y, b->y, c->y}) >> 4);
    const std::int32_t maxY = std::min(height - 1, (std::max({a.y, b->y, c->y}) + 15) >> 4);
    if (minX > maxX || minY > maxY) {
        return;
    }
    const auto ua = static_cast<std::uint64_t>(area);
    for (std::int32_t y = minY; y <= maxY; ++y) {
        // Centres lie half a pixel in: row 2 is sampled at 40 sixteenths.
        const I64 py = static_cast<I64>(y) * 16 + 8;
        I64 w0 = edge(*b, *c, static_cast<I64>(minX) * 16 + 8, py);
        I64 w1 = edge(*c, a, static_cast<I64>(minX) * 16 + 8, py);
        I64 w2 = edge(a, *b, static_cast<I64>(minX) * 16 + 8, py);
        // One pixel to the right is 16 units of x, so each edge value changes by a constant amount
        // along the row.
        const I64 step0 = -static_cast<I64>(c->y - b->y) * 16;
        const I64 step1 = -static_cast<I64>(a.y - c->y) * 16;
        const I64 step2 = -static_cast<I64>(b->y - a.y) * 16;
        // The steps belong in the loop header, so that the continue statements below advance the
        // weights too.
        for (std::int32_t x = minX; x <= maxX; ++x, w0 += step0, w1 += step1, w2 += step2) {
            if (w0 + bias0 < 0 || w1 + bias1 < 0 || w2 + bias2 < 0) {
                continue;
            }
            const auto u0 = static_cast<std::uint64_t>(w0);
            const auto u1 = static_cast<std::uint64_t>(w1);
            const auto u2 = static_cast<std::uint64_t>(w2);
            // The three weights add up to the area, at most 2^38; with 20-bit depths the sum stays
            // below 2^58. w0, taken on the edge from b to c, is the weight of a, the corner
            // opposite.
            const auto z = static_cast<std::uint32_t>((u0 * a.z + u1 * b->z + u2 * c->z) / ua);
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            // Equal depth passes, so the later of two coplanar surfaces wins and a surface at kFar
            // still shows on a cleared frame.
            if (z > depth[at]) {
                continue;
            }
            depth[at] = z;
            std::uint32_t rgb = 0;
            for (const int shift : {16, 8, 0}) {
                const std::uint64_t mixed =
                    (u0 * Channel(a.argb, shift) + u1 * Channel(b->argb, shift) +
                     u2 * Channel(c->argb, shift)) /
                    ua;
                rgb |= static_cast<std::uint32_t>(std::min<std::uint64_t>(mixed, 255)) << shift;
            }
            pixels[at] = rgb;
        }
    }
}

// Tests the depth but does not write it, so points don't hide one another. A triangle drawn later
// can paint over a nearer point, so surfaces should be submitted before points.
void tqSoftRender::Point(const Projected& p, std::int32_t size) {
    if (!p.visible) {
        return;
    }
    const std::uint32_t alpha = Channel(p.argb, 24);
    // An even size leans right and down: size 4 at column 10 covers 9 to 12. A size of zero or
    // less draws nothing.
    const std::int32_t left = (p.x >> 4) - (size - 1) / 2;
    const std::int32_t top = (p.y >> 4) - (size - 1) / 2;
    for (std::int32_t y = std::max(top, 0); y < std::min(top + size, height); ++y) {
        for (std::int32_t x = std::max(left, 0); x < std::min(left + size, width); ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            if (p.z > depth[at]) {
                continue; // behind a surface
            }
            // Added on, weighted by alpha: crowds of particles glow.
            std::uint32_t rgb = 0;
            // A channel of 200 at alpha 128 adds 100; on a pixel already at 180 the sum of 280 is
            // held at 255 rather than carried into the next channel.
            for (const int shift : {16, 8, 0}) {
                const std::uint32_t sum =
                    Channel(pixels[at], shift) + Channel(p.argb, shift) * alpha / 255u;
                rgb |= std::min<std::uint32_t>(sum, 255u) << shift;
            }
            pixels[at] = rgb;
        }
    }
}

// [SECTION] Views

double tqSoftRender::SinDegrees(double degrees) {
    // fmod is exact, and the series below uses nothing but + and *, so the
    // result does not depend on the target's maths library.
    double x = std::fmod(degrees, 360.0);
    // The remainder takes the sign of its input, so both sides need folding into -180..180: 270
    // becomes -90.
    if (x > 180.0) {
        x -= 360.0;
    } else if (x < -180.0) {
        x += 360.0;
    }
    // sin(180 - x) equals sin(x), so 150 becomes 30. The series then sees a quarter turn at most,
    // the range its accuracy is stated for.
    if (x > 90.0) {
        x = 180.0 - x;
    } else if (x < -90.0) {
        x = -180.0 - x;
    }
    const double r = x * (3.14159265358979323846 / 180.0);
    const double r2 = r * r;
    // Taylor terms to r^17: below 1e-13 off within a quarter turn.
    double term = r;
    double sum = r;
    for (int n = 1; n <= 8; ++n) {
        // Each term is made from the one before: n = 1 gives -r^3/6, n = 2 gives r^5/120.
        term *= -r2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double tqSoftRender::CosDegrees(double degrees) {
    // For 60 degrees this asks for the sine of 150, which folds to 30 and gives 0.5.
    return SinDegrees(degrees + 90.0);
}

// Fills a matrix in the layout of transform. Distance must be above zero and aspect (width over
// height) must not be zero, as both end up in divisors.
void tqSoftRender::OrbitView(float yaw, float pitch, float distance, TQVEC3 target, float aspect,
                             float out[16]) {
    const double sy = SinDegrees(static_cast<double>(yaw));
    const double cy = CosDegrees(static_cast<double>(yaw));
    const double sp = SinDegrees(static_cast<double>(pitch));
    const double cp = CosDegrees(static_cast<double>(pitch));
    const auto d = static_cast<double>(distance);
    // With yaw and pitch both 0, the eye sits on the target's +z side and looks along -z, with +x
    // to the right.
    const double eye[3] = {static_cast<double>(target.x) + d * cp * sy,
                           static_cast<double>(target.y) + d * sp,
                           static_cast<double>(target.z) + d * cp * cy};
    // Looking at the target: forward, right (level) and up, all unit long.
    const double f[3] = {-cp * sy, -sp, -cp * cy};
    // Built from yaw alone, so it keeps unit length even when looking straight down, where a cross
    // product with the vertical would vanish.
    const double r[3] = {cy, 0.0, -sy};
    const double u[3] = {-sy * sp, cp, -cy * sp};
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const double focal = 1.7320508075688772; // 1 / tan(30 degrees)
    // The depth range scales with the distance: 5 units away, it runs from 0.05 to 500.
    const double zNear = d * 0.01;
    const double zFar = d * 100.0;
    const double k = zFar / (zFar - zNear);
    const double sx = focal / static_cast<double>(aspect);
    // The last row makes w the distance ahead of the eye. The third gives z = 0 at zNear and z = w
    // at zFar, hence the 0..1 depth ToScreen expects.
    const double rows[4][4] = {
        {sx * r[0], sx * r[1], sx * r[2], -sx * dot(r, eye)},
        {focal * u[0], focal * u[1], focal * u[2], -focal * dot(u, eye)},
        {k * f[0], k * f[1], k * f[2], -k * (dot(f, eye) + zNear)},
        {f[0], f[1], f[2], -dot(f, eye)},
    };
    for (int i = 0; i < 16; ++i) {
        // Row by row: element 7 is row 1, column 3.
        out[i] = static_cast<float>(rows[i / 4][i % 4]);
    }
}
