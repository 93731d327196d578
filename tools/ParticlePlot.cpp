/*
 * Renders a set of particles as one RGB image with two views, from above and from the side, and
 * stores images as PNG. Draw drops non-finite points, fits one scale to both views, lets DrawView
 * paint grid and labels and add up particle density, and blends that density into the image last.
 * Lines and text go through Canvas, which clips them; density is written unclipped, so DrawView
 * checks the range first. WritePng encodes through EncodePng, which is either libpng's or a small
 * uncompressed encoder, as TQ_PLOT_LIBPNG decides at build time. Nothing is kept between calls.
 */
#include "tools/ParticlePlot.h"

#if defined(TQ_PLOT_LIBPNG)
#include <png.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tqplot {

namespace {

// [SECTION] a 5x7 bitmap font for the labels: only the characters used.
struct Glyph {
    char c;
    // Seven rows from top to bottom, each exactly five characters; '#' sets a pixel and anything
    // else leaves the background. Canvas::Text reads all 35 places, so a shorter row would be read
    // past its end.
    const char* rows[7];
};

// Searched from the front, so the order does not matter for the result. A label that uses a new
// character needs a row here, or it shows a gap.
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."}},
    {'q', {".....", ".....", ".####", "#...#", ".####", "....#", "....#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".###.", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
};

constexpr int kGlyphWidth = 6; // 5 columns and a gap

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr; // drawn as a blank
}

// Pixel (x, y) of an image `width` pixels wide; both inside the image.
std::size_t PixelIndex(int x, int y, int width) {
    // Converted before multiplying, so the product is not computed in int. With x = 0 and y = the
    // height it gives the number of pixels, which Draw uses to size its buffers.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

// [SECTION] drawing on the image
struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kGrid{228, 228, 228};
constexpr Rgb kAxis{120, 120, 120};
constexpr Rgb kFrame{60, 60, 60};
constexpr Rgb kText{30, 30, 30};
constexpr Rgb kParticle{20, 60, 170};

// Draws on an image it refers to but does not own, so the image must outlive it. The image's rgb
// must already hold width * height * 3 bytes, since nothing here resizes it.
class Canvas {
public:
    explicit Canvas(Image& image) : image_(image) {}

    void Set(int x, int y, Rgb c) {
        // The one place that clips: lines and text may run over the edge of the image and lose
        // just the pixels outside.
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) {
            return;
        }
        std::uint8_t* p = &image_.rgb[PixelIndex(x, y, image_.width) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    // Both ends are drawn, so x0 to x0 + 360 sets 361 pixels; with x1 below x0 nothing is drawn.
    // VLine works the same way.
    void HLine(int x0, int x1, int y, Rgb c) {
        for (int x = x0; x <= x1; ++x) {
            Set(x, y, c);
        }
    }

    void VLine(int x, int y0, int y1, Rgb c) {
        for (int y = y0; y <= y1; ++y) {
            Set(x, y, c);
        }
    }

    // Draws text with its top left corner at (x, y). Only set pixels are written, so the
    // background shows through.
    void Text(int x, int y, const std::string& text, Rgb c) {
        for (char ch : text) {
            if (const Glyph* g = FindGlyph(ch)) {
                for (int row = 0; row < 7; ++row) {
                    for (int col = 0; col < 5; ++col) {
                        if (g->rows[row][col] == '#') {
                            Set(x + col, y + row, c);
                        }
                    }
                }
            }
            // Advances for a character without a glyph too, which keeps the width equal to what
            // TextWidth computes.
            x += kGlyphWidth;
        }
    }

    static int TextWidth(const std::string& text) {
        // The gap after the last character is not counted: "-1.5" is 4 * 6 - 1 = 23 pixels wide.
        return static_cast<int>(text.size()) * kGlyphWidth - 1;
    }

private:
    Image& image_;
};

// DrawView uses this for width and height alike; together with the common scale this keeps the
// proportions.
constexpr int kPlotSize = 360;    // square plot area of each view, in pixels
constexpr int kMarginLeft = 56;   // room for the vertical tick labels
constexpr int kMarginTop = 40;    // caption and view titles
constexpr int kMarginBottom = 34; // horizontal tick labels and the axis name
constexpr int kGap = 24;

// The range of both axes and the distance between grid lines. CommonScale makes lo and hi whole
// multiples of step, and hi greater than lo, which DrawView divides by.
struct Scale {
    double lo, hi, step;
};

// One range for every axis, so both views keep true proportions. A few
// far-flung particles (a close pass by a gravity centre flings them off)
// would squash the rest into a dot: with many particles the range covers
// the middle 99% of the coordinates, and the rest is counted as outside.
Scale CommonScale(const std::vector<Point>& points) {
    std::vector<double> values;
    values.reserve(points.size() * 3);
    for (const Point& p : points) {
        for (const float v : {p.x, p.y, p.z}) {
            values.push_back(static_cast<double>(v));
        }
    }
    double lo = 0.0;
    double hi = 0.0;
    if (!values.empty()) {
        std::sort(values.begin(), values.end());
        // 200 points give 600 values, so cut is 3 and the 3 lowest and 3 highest are ignored.
        // Below that nothing is cut, so a small set is shown in full.
        const std::size_t cut = values.size() >= 600 ? values.size() / 200 : 0;
        lo = values[cut];
        hi = values[values.size() - 1 - cut];
    }
    // The origin stays in view; a point cloud of no extent gets a unit one.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    // Without this, a single particle at the origin would give a range of zero and a division by
    // zero later; it gets -1 to 1 instead.
    if (hi - lo < 1e-6) {
        lo -= 1.0;
        hi += 1.0;
    }
    // For the range -1 to 1, pad is 0.1 and the padded span 2.2; NiceStep turns 2.2 / 8 = 0.275
    // into 0.5.
    const double pad = (hi - lo) * 0.05;
    const double step = NiceStep(hi - lo + 2 * pad, 8);
    // Rounds outward to whole steps, so the range never shrinks: -1.1 to 1.1 with a step of 0.5
    // becomes -1.5 to 1.5.
    return {std::floor((lo - pad) / step) * step, std::ceil((hi + pad) / step) * step, step};
}

// One view: plot area at (left, top); `across` and `up` pick the
// coordinates; `upIsDown` puts larger values lower on the page (top view).
void DrawView(Canvas& canvas, std::vector<float>& density, int imageWidth,
              const std::vector<Point>& points, const Scale& s, int left, int top,
              float Point::*across, float Point::*up, bool upIsDown, const std::string& title,
              int* outside) {
    // Data units per pixel, the same across and up. For the range -1.5 to 1.5 it is 3 / 360, or
    // 120 pixels to the unit.
    const double perPixel = (s.hi - s.lo) / kPlotSize;
    auto toX = [&](double v) {
        return left + static_cast<int>(std::lround((v - s.lo) / perPixel));
    };
    auto toY = [&](double v) {
        const double t = (v - s.lo) / perPixel;
        // Image rows count downward, so the side view measures from the bottom edge. In the range
        // -1.5 to 1.5 the value 1 is 300 pixels from lo: top + 300 in the top view, top + 60 in
        // the side view.
        return upIsDown ? top + static_cast<int>(std::lround(t))
                        : top + kPlotSize - static_cast<int>(std::lround(t));
    };

    // The range is a whole number of steps, and rounding removes the error of the division. A
    // range of -1.5 to 1.5 with a step of 0.5 gives 6 steps and, with both ends, 7 grid lines.
    const int ticks = static_cast<int>(std::lround((s.hi - s.lo) / s.step));
    for (int i = 0; i <= ticks; ++i) {
        const double v = s.lo + i * s.step;
        const int x = toX(v);
        const int y = toY(v);
        canvas.VLine(x, top, top + kPlotSize, kGrid);
        canvas.HLine(left, left + kPlotSize, y, kGrid);
        const std::string label = TickLabel(v, s.step);
        canvas.VLine(x, top + kPlotSize, top + kPlotSize + 3, kFrame);
        // Centred under its grid line. The label beside the plot is right-aligned instead, and
        // moved up 3 pixels so that the middle of its 7 rows meets the line.
        canvas.Text(x - Canvas::TextWidth(label) / 2, top + kPlotSize + 6, label, kText);
        canvas.HLine(left - 3, left, y, kFrame);
        canvas.Text(left - 6 - Canvas::TextWidth(label), y - 3, label, kText);
    }
    // Drawn after the whole grid, so no grid line covers the darker axes.
    if (s.lo < 0.0 && s.hi > 0.0) {
        canvas.VLine(toX(0.0), top, top + kPlotSize, kAxis);
        canvas.HLine(left, left + kPlotSize, toY(0.0), kAxis);
    }

    for (const Point& p : points) {
        // Checked in pixels before any conversion to int: a coordinate far
        // out fits no int and could come back inside the frame.
        const double column = std::round((static_cast<double>(p.*across) - s.lo) / perPixel);
        const double row = std::round((static_cast<double>(p.*up) - s.lo) / perPixel);
        // The two directions accept different ends so that y runs from top to top + 359 in both:
        // row 0 to 359 counts down from the top, row 1 to 360 counts up from the bottom. The dot's
        // second pixel then lies on the frame at the furthest.
        const bool rowInside =
            upIsDown ? row >= 0.0 && row < kPlotSize : row > 0.0 && row <= kPlotSize;
        if (!(column >= 0.0 && column < kPlotSize && rowInside)) {
            ++*outside;
            continue;
        }
        const int x = toX(static_cast<double>(p.*across));
        const int y = toY(static_cast<double>(p.*up));
        // A 2x2 dot, so a lone particle shows.
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                // Not clipped: the test above and the margins around the plot keep the index
                // inside the buffer. The four quarters make each particle add 1 in total.
                density[PixelIndex(x + dx, y + dy, imageWidth)] += 0.25f;
            }
        }
    }

    // The frame comes after the grid, so it covers the grid lines that fall on the edges.
    canvas.HLine(left, left + kPlotSize, top, kFrame);
    canvas.HLine(left, left + kPlotSize, top + kPlotSize, kFrame);
    canvas.VLine(left, top, top + kPlotSize, kFrame);
    canvas.VLine(left + kPlotSize, top, top + kPlotSize, kFrame);
    canvas.Text(left, top - 12, title, kText);
}

} // namespace

// Returns the smallest of 1, 2, 5 or 10 times a power of ten that covers span in about that many
// ticks or fewer. Both arguments must be positive, since the logarithm of zero or less gives no
// usable power.
double NiceStep(double span, int ticks) {
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0}) {
        // For 0.275 the power is 0.1: 0.1 and 0.2 are too small and 0.5 is returned. The tolerance
        // keeps a value meant to be 0.2 but computed a hair above it from jumping to 0.5.
        if (raw <= m * power * (1 + 1e-9)) {
            return m * power;
        }
    }
    return 10.0 * power;
}

// Opens Canvas's text drawing to callers with their own image and colour; text beyond the edge is
// clipped.
void PutText(Image& image, int x, int y, const std::string& text, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
    Canvas(image).Text(x, y, text, Rgb{r, g, b});
}

// skipped receives the number of points with a non-finite coordinate, outside the number beyond
// the plotted range; either pointer may be null. With no points the result is an empty plot from
// -1.5 to 1.5.
Image Draw(const std::vector<Point>& points, const std::string& caption, int* skipped,
           int* outside) {
    std::vector<Point> finite;
    finite.reserve(points.size());
    for (const Point& p : points) {
        // This has to come before CommonScale: NaN has no place in an ordering, so std::sort could
        // not handle it, and an infinity would ruin the range.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
            finite.push_back(p);
        }
    }
    if (skipped != nullptr) {
        *skipped = static_cast<int>(points.size() - finite.size());
    }

    Image image;
    // 2 * (56 + 360) + 24 + 8 = 864 pixels wide and 40 + 360 + 34 = 434 high. The last 8 are the
    // right margin.
    image.width = 2 * (kMarginLeft + kPlotSize) + kGap + 8;
    image.height = kMarginTop + kPlotSize + kMarginBottom;
    // Starts all white, three bytes to the pixel.
    image.rgb.assign(PixelIndex(0, image.height, image.width) * 3, 255);
    Canvas canvas(image);
    // Density is gathered apart from the image, so the final colour depends on how many particles
    // hit a pixel and not on their order.
    std::vector<float> density(PixelIndex(0, image.height, image.width), 0.0f);

    const Scale scale = CommonScale(finite);
    canvas.Text(kMarginLeft, 6, caption, kText);
    int outsideTop = 0;
    int outsideSide = 0;
    DrawView(canvas, density, image.width, finite, scale, kMarginLeft, kMarginTop, &Point::x,
             &Point::z, true, "top view: x across, z down", &outsideTop);
    // Starts after the first view's 56 + 360 pixels, the gap of 24 and its own margin of 56, at
    // 496.
    DrawView(canvas, density, image.width, finite, scale, 2 * kMarginLeft + kPlotSize + kGap,
             kMarginTop, &Point::x, &Point::y, false, "side view: x across, y up", &outsideSide);
    // A particle out of range in x is missing from both views, so the larger count is taken; the
    // sum would count it twice.
    if (outside != nullptr) {
        *outside = std::max(outsideTop, outsideSide);
    }

    // Denser pixels get darker: a single particle shows, a crowd saturates.
    for (std::size_t i = 0; i < density.size(); ++i) {
        if (density[i] > 0.0f) {
            // a is the share of the particle colour, from just over 0.4 towards 1. One particle
            // gives a density of 0.25 and a share of about 0.51, which takes red from 255 to 135.
            const float a = 1.0f - std::exp(-0.8f * density[i]) * 0.6f;
            std::uint8_t* p = &image.rgb[i * 3];
            for (int k = 0; k < 3; ++k) {
                const std::uint8_t target = k == 0   ? kParticle.r
                                            : k == 1 ? kParticle.g
                                                     : kParticle.b;
                // The bytes are promoted to int, so target - p[k] may be negative; the result lies
                // between the old value and the target and fits a byte.
                p[k] = static_cast<std::uint8_t>(std::lround(p[k] + (target - p[k]) * a));
            }
        }
    }
    return image;
}

#if defined(TQ_PLOT_LIBPNG)

// bytes holds a PNG only when this returns true. error may be null and is set only on failure.
bool EncodePng(const Image& image, std::string& bytes, std::string* error) {
    png_image png;
    // libpng's simplified interface expects the structure zeroed and the version set before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The first call sizes the PNG, the second writes it.
    png_alloc_size_t size = 0;
    // The first 0 asks for no conversion to 8 bits, as the samples already are; the second is the
    // row stride and means tightly packed rows.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr) != 0) {
        bytes.assign(size, '\0');
        if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr) !=
            0) {
            // size now holds the number of bytes really written, so any surplus is cut off.
            bytes.resize(size);
            return true;
        }
    }
    if (error != nullptr) {
        *error = png.message;
    }
    png_image_free(&png);
    return false;
}

#else

namespace {

// Where the distribution's libpng is not at hand (the Windows build): a
// PNG of uncompressed deflate blocks, which every reader takes.
void Put32(std::string& out, std::uint32_t v) {
    // PNG stores its numbers with the highest byte first, whatever the platform's own order.
    for (const int shift : {24, 16, 8, 0}) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(v >> shift)));
    }
}

// The CRC-32 that PNG uses, computed bit by bit over data from start to the end.
std::uint32_t Crc(const std::string& data, std::size_t start) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < data.size(); ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied just for set bits, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends length, type, data and checksum; type must have four characters. The length counts the
// data alone, while the checksum also covers the type, hence start is taken after the length. IHDR
// with its 13 bytes takes 25 in all.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    Put32(out, Crc(out, start));
}

} // namespace

bool EncodePng(const Image& image, std::string& bytes, std::string* /*error*/) {
    std::string raw;
    const auto rowBytes = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        // Each row is preceded by its filter byte, so a row 864 pixels wide takes 1 + 2592 = 2593
        // bytes.
        raw.push_back('\0'); // no filter
        const auto* row = image.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
        raw.append(reinterpret_cast<const char*>(row), rowBytes);
    }
    // The two-byte zlib header; the blocks and an Adler-32 checksum must follow it.
    std::string z("\x78\x01", 2);
    std::size_t at = 0;
    do {
        // A stored block has a 16-bit length, so 65535 bytes is the most it can carry. Draw's
        // 864x434 image has 1125362 raw bytes and needs 18 blocks.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        // The lowest bit marks the last block and the next two, both 0, mean stored. The length
        // must start on a byte boundary, so a whole byte is spent on these three bits. An empty
        // input still gets one final block, thanks to the do loop.
        z.push_back(last ? '\1' : '\0');
        // The length and then its complement, low byte first, unlike the rest of the PNG: 11267 is
        // written as 03 2C FC D3.
        for (const std::size_t v : {n, ~n & 0xFFFFu}) {
            z.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
            z.push_back(static_cast<char>(static_cast<std::uint8_t>(v >> 8)));
        }
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 over the raw bytes, not the blocks, with the sum starting at 1. Reducing at each
    // step keeps both sums far from overflow.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521u;
        b = (b + a) % 65521u;
    }
    Put32(z, (b << 16) | a);
    std::string header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    // The explicit length is needed: the string contains zeros and would otherwise end after two
    // bytes.
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    // The PNG signature; assign also discards whatever the caller had in bytes.
    bytes.assign("\x89PNG\r\n\x1a\n", 8);
    Chunk(bytes, "IHDR", header);
    Chunk(bytes, "IDAT", z);
    Chunk(bytes, "IEND", "");
    return true;
}

#endif

bool WritePng(const char* path, const Image& image, std::string* error) {
    std::string bytes;
    // Encoded before the file is opened, so a failure here leaves an existing file alone.
    if (!EncodePng(image, bytes, error)) {
        return false;
    }
    std::FILE* out = std::fopen(path, "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closed even after a short write, so the handle is released. The result counts because
    // buffered data may reach the disk only now, and a full disk then shows here.
    const bool closed = out != nullptr && std::fclose(out) == 0;
    if (!(written && closed)) {
        if (error != nullptr) {
            *error = std::strerror(errno);
        }
        return false;
    }
    return true;
}

std::string TickLabel(double value, double step) {
    // As many decimals as the step needs, and no "-0".
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Adding up steps can leave a tiny remainder where zero is meant, and a negative one would
    // print as "-0.0".
    if (std::fabs(value) < step * 1e-6) {
        value = 0.0;
    }
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string label = text;
    // Too wide for the margin: the shortest exponent form, "1.5e38".
    for (int digits = 6; label.size() > kMaxTickLabel && digits >= 1; --digits) {
        // Tries 6 significant digits, then fewer, and stops at the first label that fits; after 1
        // digit the label is kept as it is.
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        label = text;
        const std::size_t e = label.find('e');
        if (e != std::string::npos) {
            std::size_t at = e + 1;
            // "1.5e+38" loses its plus sign and "1e-07" becomes "1e-7": the minus is stepped over
            // and the leading zeros behind it go.
            if (label[at] == '+') {
                label.erase(at, 1);
            } else if (label[at] == '-') {
                ++at;
            }
            // The bound keeps at least one exponent digit, even if all of them are zero.
            while (at + 1 < label.size() && label[at] == '0') {
                label.erase(at, 1);
            }
        }
    }
    return label;
}

} // namespace tqplot
