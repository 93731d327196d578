// tqSoftRender: a render back-end in software. Submitted meshes are drawn
// into a 32-bit frame it owns (0x00RRGGBB, rows top to bottom), which
// Present shows in a window through the graphics interface. Triangle lists
// are filled with their diffuse colours blended across and a depth test;
// point lists are squares added onto the frame. Everything is integer or
// IEEE float arithmetic without library maths, so a scene gives the same
// bytes on every target. Installed into g_tqRDevice.backEnd, whose teardown
// terminates and deletes it; the meshes it creates belong to their callers.
#pragma once

#include "core/Vec3.h"
#include "platform/RDevice.h"
#include "winapi/Win32.h"

#include <cstdint>
#include <vector>

class tqSoftRender : public RenderBackEnd {
public:
    // Direct3D's primitive codes, which tqMeshBase::primitiveType holds.
    static constexpr std::int32_t kPointList = 1;
    static constexpr std::int32_t kTriangleList = 4;

    HWND window = nullptr; // where Present shows the frame; not owned
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // width * height
    std::vector<std::uint32_t> depth;  // per pixel, 0 nearest; cleared to kFar
    // Object to clip space, row-major: clip = transform * (x, y, z, 1); x and
    // y in -w..w fill the frame, z / w in 0..1 is the depth.
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::uint32_t colour = 0xFFFFFFFFu; // 0xAARRGGBB for meshes without diffuse
    std::int32_t pointSize = 2;         // pixels, for meshes without point sizes

    static constexpr std::uint32_t kFar = 0xFFFFFu; // 20 bits: the blend stays within 64

    tqSoftRender() = default;
    ~tqSoftRender() override;

    // Frees the frame and forgets the window.
    void Terminate() override;
    // A new mesh marked as the back-end's (any kind); owned by the caller.
    tqMeshBase* CreateMesh(int kind) override;
    // Draws the mesh's triangles or points into the frame now.
    void SubmitMesh(tqMeshBase* mesh) override;

    // A frame of this size for the window (null: drawn, never shown); the
    // frame is cleared to black. False for sizes outside 1..16384.
    bool Attach(HWND target, int frameWidth, int frameHeight);
    void Clear(std::uint32_t rgb);
    // Shows the frame at the window's client origin; false without a
    // window or when the graphics interface refuses.
    bool Present();

    // A perspective view (60 degrees high) from `distance` away from
    // `target`, turned `yaw` degrees about the vertical axis and raised
    // `pitch` degrees above the horizon, for a frame of this shape.
    static void OrbitView(float yaw, float pitch, float distance, TQVEC3 target, float aspect,
                          float out[16]);
    // sin and cos of an angle in degrees, the same bits on every target.
    static double SinDegrees(double degrees);
    static double CosDegrees(double degrees);

private:
    struct Projected {
        std::int32_t x, y; // 28.4 fixed point, pixel centres at +8
        std::uint32_t z;   // 0..kFar
        std::uint32_t argb;
        bool visible; // in front of the eye
    };
    Projected Project(const float* position, std::uint32_t argb) const;
    // Clip coordinates (x, y, z, w) to the frame; `Project` past the
    // transform.
    Projected ToScreen(float cx, float cy, float cz, float cw, std::uint32_t argb) const;
    // Draws the part of the triangle in front of the eye, within the depth
    // range and the guard band; corners are object coordinates.
    void ClipTriangle(const float* a, std::uint32_t argbA, const float* b, std::uint32_t argbB,
                      const float* c, std::uint32_t argbC);
    void Triangle(const Projected& a, const Projected& b, const Projected& c);
    void Point(const Projected& p, std::int32_t size);
};
