// The stand-in's drawing subset: 32-bit images into a window's client area
// (where they land, clipped, either row order, scaled), the paint cycle,
// and the software back-end's frame arriving in a window whole.
#include "platform/SoftRender.h"
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Draws small numbered images into a 4 x 3 window and compares every pixel of its client area with
// a list written out by hand. SetUp resets the window system, creates the window and takes its
// context; the tests draw through that context and read the result back with WindowPixels. The
// paint test follows an invalid region through the message queue to GdiProc, which notes each
// WM_PAINT in this global list. The last test sends a whole frame through tqSoftRender instead of
// calling the drawing functions itself.
std::vector<UINT> gPaints;

LRESULT CALLBACK GdiProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        gPaints.push_back(message);
    }
    // Passing WM_PAINT on matters: the default handling validates the window, and without that the
    // message would keep coming back.
    return DefWindowProcA(window, message, wParam, lParam);
}

class StandInGdi : public ::testing::Test {
protected:
    HWND window = nullptr;
    // Belongs to the window, whose class has CS_OWNDC, so it stays usable for the whole test and
    // is not released.
    HDC dc = nullptr;

    void SetUp() override {
        tq::standin::ResetWindowSystem();
        gPaints.clear();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = GdiProc;
        wc.lpszClassName = "Gdi";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        // A popup has no frame: its client area is its 4 x 3 rectangle.
        window = CreateWindowExA(0, "Gdi", "g", WS_POPUP | WS_VISIBLE, 10, 10, 4, 3, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        dc = GetDC(window);
        ASSERT_NE(dc, nullptr);
    }
    // The tests leave their window and the class "Gdi" to this reset; SetUp registers the same
    // name each time and asserts that it works.
    void TearDown() override { tq::standin::ResetWindowSystem(); }

    // A negative height means the first row in memory is the top one, a positive height that it is
    // the bottom one. The defaults describe the format the drawing calls accept; the refusal test
    // overrides them.
    static BITMAPINFO Header(LONG width, LONG height, WORD bits = 32, DWORD compression = BI_RGB) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bits;
        info.bmiHeader.biCompression = compression;
        return info;
    }

    // Rows run from the top, four pixels each, so the pixel at (x, y) has index 4y + x. The size
    // is checked as well, so a test that resizes the window has to call WindowPixels directly.
    std::vector<std::uint32_t> Pixels() const {
        int w = 0;
        int h = 0;
        std::vector<std::uint32_t> pixels = tq::standin::WindowPixels(window, &w, &h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 3);
        return pixels;
    }
};

// A 2 x 2 image: 1 2 on the first row in memory, 3 4 on the second.
const std::uint32_t kImage[4] = {0xFF000001u, 0x00000002u, 0x00000003u, 0x00000004u};

TEST_F(StandInGdi, ATopDownImageLandsWhereItIsPutAndIsClippedToTheClientArea) {
    const BITMAPINFO info = Header(2, -2);
    // The answer is the number of image rows processed, 2, even though clipping leaves a single
    // pixel, at index 4 * 2 + 3 = 11.
    EXPECT_EQ(SetDIBitsToDevice(dc, 3, 2, 2, 2, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS), 2);
    // Only pixel 1 fits at (3, 2); the byte above the colour is dropped.
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // At x = -1 the image's left column is cut off, so 2 and 4 land in the window's first column.
    // The pixel from the first call stays: a draw touches only its own rectangle.
    EXPECT_EQ(SetDIBitsToDevice(dc, -1, 0, 2, 2, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(StandInGdi, ABottomUpImageHasItsFirstRowAtTheBottom) {
    const BITMAPINFO info = Header(2, 2);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS), 2);
    // The second row in memory, 3 4, is on top.
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{3, 4, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0}));
    // The source rectangle counts up from the bottom too: y 1 is row 3 4.
    EXPECT_EQ(SetDIBitsToDevice(dc, 2, 2, 2, 1, 0, 1, 0, 2, kImage, &info, DIB_RGB_COLORS), 2);
    // The row goes to (2, 2), which is index 4 * 2 + 2 = 10, with its second pixel at 11.
    EXPECT_EQ(Pixels()[10], 3u);
    EXPECT_EQ(Pixels()[11], 4u);
}

TEST_F(StandInGdi, StretchingTakesTheNearestPixel) {
    const BITMAPINFO info = Header(2, -2);
    // Across, the centres fall at 0.25, 0.75, 1.25 and 1.75 source columns, hence 1 1 2 2. Down,
    // the centre at exactly 1 belongs to the second row, which therefore appears twice.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 3, 0, 0, 2, 2, kImage, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // Each destination pixel's centre, in source rows: 1/3, 1 and 5/3.
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
}

// Rectangles whose far edge lies past the largest int are clipped, not
// wrapped around: the image lands as it would on a screen that large.
TEST_F(StandInGdi, RectanglesReachingPastTheLargestIntAreClipped) {
    const BITMAPINFO info = Header(2, -2);
    // Added to any positive position this exceeds an int, so the far edge has to be worked out in
    // a wider type or limited first.
    constexpr int kMost = 0x7FFFFFFF;
    EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, kMost, kMost, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS),
              2);
    // This call does not scale: despite the huge rectangle only the 2 x 2 pixels the image has are
    // drawn, starting at (1, 1).
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
    // A source rectangle starting at the largest int takes nothing.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 3, kMost, kMost, 0, 2, kImage, &info, DIB_RGB_COLORS),
              2);
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
    // Stretched that far, the image's first pixel covers the client area.
    EXPECT_EQ(
        StretchDIBits(dc, 1, 0, kMost, kMost, 0, 0, 2, 2, kImage, &info, DIB_RGB_COLORS, SRCCOPY),
        2);
    // Column 0 keeps its zeros because the destination starts at x = 1. The other columns all fall
    // within the first source pixel, which is now stretched over about a thousand million pixels.
    EXPECT_EQ(Pixels(), (std::vector<std::uint32_t>{0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}));
}

struct Refused {
    BITMAPINFO info;
    const void* bits;
    const char* why;
};

TEST_F(StandInGdi, ImagesItCannotShowAreRefusedAndDrawNothing) {
    const Refused rows[] = {
        {Header(2, -2, 24), kImage, "24 bits per pixel"},
        {Header(2, -2, 32, 3), kImage, "BI_BITFIELDS"},
        {Header(0, -2), kImage, "no width"},
        {Header(2, 0), kImage, "no height"},
        {Header(2, -2), nullptr, "no pixels"},
    };
    // Both drawing calls get every row, so that their checks on the image cannot come to differ.
    for (const Refused& row : rows) {
        EXPECT_EQ(
            SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, row.bits, &row.info, DIB_RGB_COLORS), 0)
            << row.why;
        EXPECT_EQ(
            StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, row.bits, &row.info, DIB_RGB_COLORS, SRCCOPY),
            0)
            << row.why;
    }
    const BITMAPINFO info = Header(2, -2);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, -2, 2, 0, 0, 2, 2, kImage, &info, DIB_RGB_COLORS, SRCCOPY), 0)
        << "mirrored";
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, kImage, &info, DIB_RGB_COLORS, 0x00EE0086),
              0)
        << "SRCPAINT";
    // The address of an unrelated object serves as the handle, so a context must be recognised
    // before anything is read through it.
    EXPECT_EQ(SetDIBitsToDevice(reinterpret_cast<HDC>(&gPaints), 0, 0, 2, 2, 0, 0, 0, 2, kImage,
                                &info, DIB_RGB_COLORS),
              0)
        << "not a context";
    int w = 0;
    int h = 0;
    // A window has no pixels at all until something is drawn, so an empty list shows that none of
    // the refused calls got as far as drawing.
    EXPECT_TRUE(tq::standin::WindowPixels(window, &w, &h).empty());
}

TEST_F(StandInGdi, DrawnPixelsFollowTheClientSizeAndGoWithTheWindow) {
    const BITMAPINFO info = Header(2, -2);
    SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS);
    // SWP_NOMOVE makes the zeros for the position count for nothing; only the size changes, from 4
    // x 3 to 3 x 5.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 3, 5, SWP_NOMOVE | SWP_NOZORDER));
    SetDIBitsToDevice(dc, 2, 4, 2, 2, 0, 0, 0, 2, kImage, &info, DIB_RGB_COLORS);
    int w = 0;
    int h = 0;
    const std::vector<std::uint32_t> pixels = tq::standin::WindowPixels(window, &w, &h);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 5);
    // The earlier pixels keep their coordinates, not their indexes: 3 was at index 4 in rows of
    // four and is at 3 in rows of three. The new image shows only its first pixel, at (2, 4),
    // index 3 * 4 + 2 = 14.
    EXPECT_EQ(pixels, (std::vector<std::uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(tq::standin::WindowPixels(window, &w, &h).empty());
}

TEST_F(StandInGdi, AnInvalidWindowIsPaintedAfterThePostedMessagesUntilValidated) {
    ASSERT_TRUE(InvalidateRect(window, nullptr, FALSE));
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    MSG msg{};
    // The posted message comes first although the window was invalidated before it: WM_PAINT is
    // made up only when no posted message is waiting.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    // Taking WM_PAINT does not remove it: painting does.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_PAINT);
        EXPECT_EQ(msg.hwnd, window);
    }
    // The message still holds the last WM_PAINT taken. Peeking twice called no window procedure,
    // so this single dispatch accounts for the one entry in the list.
    DispatchMessageA(&msg); // DefWindowProcA validates
    EXPECT_EQ(gPaints.size(), 1u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    ASSERT_TRUE(InvalidateRect(window, nullptr, TRUE));
    PAINTSTRUCT paint{};
    // BeginPaint validates the window as well as reporting the area, which is the whole 4 x 3
    // client area because a null rectangle was invalidated.
    ASSERT_NE(BeginPaint(window, &paint), nullptr);
    EXPECT_EQ(paint.rcPaint.right, 4);
    EXPECT_EQ(paint.rcPaint.bottom, 3);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    ASSERT_TRUE(InvalidateRect(window, nullptr, FALSE));
    ASSERT_TRUE(ValidateRect(window, nullptr));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A hidden window is not painted.
    ASSERT_TRUE(InvalidateRect(window, nullptr, FALSE));
    ShowWindow(window, SW_HIDE);
    // The filter limits the check to WM_PAINT, whatever else hiding the window may have queued.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(StandInGdi, TheBackEndsFrameArrivesWhole) {
    tqSoftRender render;
    // The frame has the size of the client area, so its pixels can be compared one to one, without
    // scaling.
    ASSERT_TRUE(render.Attach(window, 4, 3));
    for (std::size_t i = 0; i < render.pixels.size(); ++i) {
        // Every pixel gets a value of its own, from 0 to 0x0B0B0B for the twelfth, so a shifted,
        // repeated or missing row shows. The top byte stays zero because the window does not keep
        // it.
        render.pixels[i] = static_cast<std::uint32_t>(i * 0x010101u);
    }
    ASSERT_TRUE(render.Present());
    EXPECT_EQ(Pixels(), render.pixels);
}

} // namespace
