// The picture tq_particles draws: particle positions in two views side by
// side, top (x across, z down the page) and side (x across, y up), on one
// common scale with grid lines, axes and labelled ticks. RGB, 8 bits per
// channel; the image is built in memory and written as PNG, by libpng where
// the build has it, otherwise uncompressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqplot {

struct Point {
    float x, y, z;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3, rows top to bottom
};

// A tick spacing of 1, 2 or 5 times a power of ten that cuts `span` into
// about `ticks` parts. span > 0.
double NiceStep(double span, int ticks);

// The widest tick label the left margin holds, in characters.
constexpr std::size_t kMaxTickLabel = 8;

// A tick's label: fixed-point with the decimals `step` needs, or the
// shortest exponent form ("1.5e38") when that would be wider than
// kMaxTickLabel.
std::string TickLabel(double value, double step);

// The two views of `points`; `caption` is printed above them. Points that
// are not finite are left out and counted in *skipped; with many points the
// frame covers the middle 99% of the coordinates, and *outside counts the
// points beyond it in either view (both may be null).
Image Draw(const std::vector<Point>& points, const std::string& caption, int* skipped,
           int* outside);

// Writes `text` in the labels' 5x7 font, its top-left corner at (x, y),
// clipped to the image; characters without a glyph are blanks.
void PutText(Image& image, int x, int y, const std::string& text, std::uint8_t r, std::uint8_t g,
              std::uint8_t b);
// The PNG file's bytes in `bytes`; false with a reason in *error.
bool EncodePng(const Image& image, std::string& bytes, std::string* error);

// False with a reason in *error when the file cannot be written.
bool WritePng(const char* path, const Image& image, std::string* error);

} // namespace tqplot
