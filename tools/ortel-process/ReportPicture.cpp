// The report picture, drawn with cairo: levels over time, gain reduction over time, and the
// static curve of the settings under them.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Report.h"
#include "framework/graphics/TextRenderer.h"

namespace {

constexpr int kWidth = 1000, kHeight = 940;
constexpr double kLeft = 80, kRight = 970;  // plot area of the time panels

struct Rgb {
  double r, g, b;
};
const Rgb kInput{0.55, 0.55, 0.58};
const Rgb kOutput{0.28, 0.50, 0.14};  // the editor's green, darkened for white paper
const Rgb kChannel[2] = {{0.85, 0.42, 0.05}, {0.15, 0.40, 0.80}};
const Rgb kInk{0.10, 0.10, 0.10};
const Rgb kGrid{0.87, 0.87, 0.87};

// Maps values to pixels linearly, without clamping. Y is turned over because cairo's y grows
// downwards: with pixels 60 to 340 and values -66 to 0, -33 lies at 200. Both value ranges must
// have some width, or the mapping divides by zero; DrawReport sees to that.
struct Panel {
  double x0, y0, x1, y1;  // pixels
  double v0, v1, u0, u1;  // x from v0 to v1, y from u0 (bottom) to u1 (top)
  double X(double v) const { return x0 + (v - v0) / (v1 - v0) * (x1 - x0); }
  double Y(double u) const { return y1 - (u - u0) / (u1 - u0) * (y1 - y0); }
};

// DejaVu Sans, regular and bold, as FreeType faces handed to cairo: the file comes from the
// editor's own font lookup, so cairo never goes through fontconfig's process-wide state.
struct Fonts {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
  cairo_font_face_t* cairoFaces[2] = {nullptr, nullptr};

  Fonts() {
    // Nothing here throws: a face that cannot be loaded stays null, and Text then keeps the font
    // the context already has.
    if (FT_Init_FreeType(&library) != 0) return;
    for (int bold = 0; bold < 2; ++bold) {
      TextStyle style;
      std::snprintf(style.fontName, sizeof style.fontName, "%s", "DejaVu Sans");
      style.style = bold ? TextStyle::kBold : TextStyle::kNormal;
      const std::string file = TextRenderer::Instance().FaceFile(style);
      if (file.empty() || FT_New_Face(library, file.c_str(), 0, &faces[bold]) != 0) continue;
      cairoFaces[bold] = cairo_ft_font_face_create_for_ft_face(faces[bold], 0);
    }
  }
  // Kept for the process: cairo caches faces beyond any one picture.
  static Fonts& Get() {
    static Fonts* fonts = new Fonts;
    return *fonts;
  }
};

void SetColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Draws with the baseline at y; alignX is the share of the text's width lying left of x, so 0
// starts there, 0.5 centres and 1 ends there. Face and size are set first because the measured
// width depends on them.
void Text(cairo_t* cr, const std::string& s, double x, double y, double size, double alignX,
          bool bold = false) {
  if (cairo_font_face_t* face = Fonts::Get().cairoFaces[bold ? 1 : 0])
    cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - alignX * e.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

// Moving the origin before turning makes the text rotate about (x, yCentre), reading upwards and
// centred there. Save and restore keep the turn out of later drawing.
void VerticalText(cairo_t* cr, const std::string& s, double x, double yCentre, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, yCentre);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, s, 0, 0, size, 0.5);
  cairo_restore(cr);
}

std::string Format(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The multiples of step from low to high; none for a range or step that is not finite, and no more
// than a panel has room for.
std::vector<double> Ticks(double low, double high, double step) {
  constexpr int kMostTicks = 200;
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step) || step <= 0)
    return ticks;
  // Each tick is a whole number times the step, so rounding errors do not add up. From -50 in
  // steps of 12 the first is ceil(-4.17) = -4, giving -48.
  const double first = std::ceil(low / step);
  for (int i = 0; i < kMostTicks; ++i) {
    const double v = (first + i) * step;
    // The slack keeps a last tick that rounding has put just above high, as 3 * 0.1 is above 0.3.
    if (v > high + 1e-9) break;
    ticks.push_back(v);
  }
  return ticks;
}

// Frame, grid lines every step on both axes, tick figures and axis names.
void Axes(cairo_t* cr, const Panel& p, double xStep, double yStep, const std::string& xName,
          const std::string& yName, bool xFigures = true) {
  const std::vector<double> xs = Ticks(p.v0, p.v1, xStep);
  const std::vector<double> ys = Ticks(std::min(p.u0, p.u1), std::max(p.u0, p.u1), yStep);
  cairo_set_line_width(cr, 1.0);
  SetColour(cr, kGrid);
  for (double v : xs) {
    // Half a pixel on, a one-pixel line covers one column fully instead of two by half.
    cairo_move_to(cr, std::round(p.X(v)) + 0.5, p.y0);
    cairo_line_to(cr, std::round(p.X(v)) + 0.5, p.y1);
  }
  for (double u : ys) {
    cairo_move_to(cr, p.x0, std::round(p.Y(u)) + 0.5);
    cairo_line_to(cr, p.x1, std::round(p.Y(u)) + 0.5);
  }
  cairo_stroke(cr);
  SetColour(cr, kInk);
  cairo_rectangle(cr, p.x0 + 0.5, p.y0 + 0.5, p.x1 - p.x0 - 1, p.y1 - p.y0 - 1);
  cairo_stroke(cr);
  if (xFigures)
    for (double v : xs) Text(cr, Format(v), p.X(v), p.y1 + 15, 11, 0.5);
  for (double u : ys) Text(cr, Format(u), p.x0 - 6, p.Y(u) + 4, 11, 1.0);
  if (!xName.empty()) Text(cr, xName, (p.x0 + p.x1) / 2, p.y1 + 32, 12, 0.5);
  VerticalText(cr, yName, p.x0 - 48, (p.y0 + p.y1) / 2, 12);
}

// The scale is 20 for an amplitude and 10 for a power, so amplitude 0.5 and power 0.25 both give
// -6.02 dB. Zero, and NaN too, fail the comparison and give -infinity.
double Db(double amplitudeOrPower, double scale) {
  return amplitudeOrPower > 0 ? scale * std::log10(amplitudeOrPower) : -INFINITY;
}

// A step-free polyline through finite points, clamped into the panel's value range.
void Line(cairo_t* cr, const Panel& p, const std::vector<double>& t, const std::vector<double>& u,
          const Rgb& c, double width, double alpha = 1.0) {
  const double uLow = std::min(p.u0, p.u1), uHigh = std::max(p.u0, p.u1);
  for (size_t i = 0; i < t.size(); ++i) {
    // Silence is -infinity in dB and runs along the low edge instead of breaking the path.
    const double v = std::isfinite(u[i]) ? std::clamp(u[i], uLow, uHigh) : uLow;
    if (i == 0)
      cairo_move_to(cr, p.X(t[i]), p.Y(v));
    else
      cairo_line_to(cr, p.X(t[i]), p.Y(v));
  }
  SetColour(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void LegendEntry(cairo_t* cr, double x, double y, const Rgb& c, double width, double alpha,
                 const std::string& text) {
  SetColour(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x, y - 4);
  cairo_line_to(cr, x + 24, y - 4);
  cairo_stroke(cr);
  SetColour(cr, kInk);
  Text(cr, text, x + 30, y, 12, 0.0);
}

// Rounds span / wanted up to 1, 2, 5 or 10 times a power of ten: 37 over 10 is 3.7, which gives 5.
// The span must be above zero for the logarithm.
double NiceStep(double span, int wanted) {
  const double raw = span / wanted;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) return m * mag;
  return 10.0 * mag;
}

}  // namespace

// Draws from top to bottom: levels, gain reduction, then the static curve with the settings beside
// it. Later strokes cover earlier ones, so the order of the calls decides what stays visible. The
// windows are read through a pointer and must live until the return.
std::vector<uint8_t> DrawReport(const ReportData& data) {
  const std::vector<ReportRecorder::Window>& windows = *data.windows;
  // If the surface cannot be made, cairo returns one in an error state; drawing on it does nothing
  // and the PNG write below reports it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  // A new RGB24 surface starts out black.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // Series, one point per 50 ms stretch at its middle.
  std::vector<double> t, inPeak, inRms, outPeak, outRms, gr[2];
  int64_t inNonFinite = 0, outNonFinite = 0;
  for (size_t i = 0; i < windows.size(); ++i) {
    const auto& w = windows[i];
    inNonFinite += w.inNonFinite;
    outNonFinite += w.outNonFinite;
    if (w.frames == 0) continue;
    // With 2205-frame stretches at 44100 Hz, the full stretch 2 is put at 0.125 s, and a last
    // stretch 3 with only 441 frames at 0.155 s.
    t.push_back((static_cast<double>(i) + 0.5 * w.frames / data.windowFrames) * data.windowFrames /
                data.sampleRate);
    inPeak.push_back(Db(w.inPeak, 20));
    outPeak.push_back(Db(w.outPeak, 20));
    // The sums hold both channels, hence twice the frames. A full-scale sine in both has a mean
    // square of 0.5, or -3.01 dB.
    inRms.push_back(Db(w.inSquares / (2.0 * w.frames), 10));
    outRms.push_back(Db(w.outSquares / (2.0 * w.frames), 10));
    for (int c = 0; c < 2; ++c) gr[c].push_back(-w.reductionDb[c]);
  }
  // The last point normally lies on the right edge. The floor of 1 ms keeps the panels from having
  // no width when there are no stretches.
  const double duration = std::max(t.empty() ? 0.0 : t.back(), 1e-3);
  const double timeStep = NiceStep(duration, 10);

  SetColour(cr, kInk);
  Text(cr, data.title, kLeft, 28, 16, 0.0, true);
  const char* names[2][2] = {{"channel 1", "channel 2"}, {"middle", "side"}};
  const auto& ch = names[data.middleSide ? 1 : 0];

  // Levels, scaled to the finite figures (a sum of squares may still overflow).
  double top = -60;
  for (const auto* series : {&inPeak, &outPeak})
    for (double v : *series)
      if (std::isfinite(v)) top = std::max(top, v);
  // Never under 0 dBFS, and in steps of 6: a peak of 2.3 dB gives 6.
  top = std::max(0.0, std::ceil(top / 6.0) * 6.0);
  // Down to 6 dB under the quietest stretch, between 24 and 66 dB of range.
  double quietest = top;
  for (const auto* series : {&inRms, &outRms})
    for (double v : *series)
      if (std::isfinite(v)) quietest = std::min(quietest, v);
  // For a quietest stretch at -37 dB and a top of 0, floor gives -42 and the margin -48, within
  // the limits of -66 and -24.
  const double bottom = std::clamp(std::floor(quietest / 6.0) * 6.0 - 6.0, top - 66.0, top - 24.0);
  const Panel levels{kLeft, 60, kRight, 340, 0, duration, bottom, top};
  Axes(cr, levels, timeStep, 6, "", "level (dBFS)", false);
  Line(cr, levels, t, inPeak, kInput, 1.0, 0.8);
  Line(cr, levels, t, outPeak, kOutput, 1.0, 0.8);
  Line(cr, levels, t, inRms, kInput, 2.5);
  Line(cr, levels, t, outRms, kOutput, 2.5);
  LegendEntry(cr, kLeft + 10, 360, kInput, 2.5, 1.0, "input RMS");
  LegendEntry(cr, kLeft + 130, 360, kInput, 1.0, 0.8, "input peak");
  LegendEntry(cr, kLeft + 260, 360, kOutput, 2.5, 1.0, "output RMS");
  LegendEntry(cr, kLeft + 390, 360, kOutput, 1.0, 0.8, "output peak");
  SetColour(cr, kInk);
  Text(cr, "over 50 ms stretches", kRight, 360, 12, 1.0);

  // Gain reduction, 0 at the top.
  double deepest = 6.0;
  // The series are negative, so the sign is turned back. Starting from 6 dB gives the panel height
  // even without reduction; 7.2 dB gives 12.
  for (int c = 0; c < 2; ++c)
    for (double v : gr[c])
      if (std::isfinite(v)) deepest = std::max(deepest, -v);
  deepest = std::ceil(deepest / 6.0) * 6.0;
  const Panel reduction{kLeft, 380, kRight, 560, 0, duration, -deepest, 0};
  Axes(cr, reduction, timeStep, deepest > 24 ? 12 : 6, "time (s)", "reduction (dB)");
  // Channel 1 is drawn last and stays on top where the two coincide.
  for (int c = 1; c >= 0; --c)
    if (data.curves[c].enabled) Line(cr, reduction, t, gr[c], kChannel[c], 1.6);
  for (int c = 0; c < 2; ++c)
    LegendEntry(cr, kLeft + 10 + 150 * c, 615, kChannel[c], 2, 1.0,
                std::string(ch[c]) + (!data.curves[c].enabled ? " (off)"
                                      : data.linked && c == 1 ? " (linked: under 1)"
                                                              : ""));
  SetColour(cr, kInk);
  Text(cr, "deepest reduction of each block, as the editor's meter shows it", kRight, 615, 12, 1.0);

  // Static curve: output over input level, both in dB of power.
  const Panel curve{kLeft, 650, kLeft + 250, 880, -60, 0, -60, 12};
  Axes(cr, curve, 12, 12, "input level (dB RMS)", "output level (dB RMS)");
  // Line clamps values to the panel, but a stroke has width; the clip keeps it from spilling over
  // the edge.
  cairo_save(cr);
  cairo_rectangle(cr, curve.x0, curve.y0, curve.x1 - curve.x0, curve.y1 - curve.y0);
  cairo_clip(cr);
  std::vector<double> in;
  // 0.25 is exact in binary, so the loop lands on 0 itself, with 241 points.
  for (double v = -60; v <= 0.0001; v += 0.25) in.push_back(v);
  const double dash[] = {4, 4};
  cairo_set_dash(cr, dash, 2, 0);
  Line(cr, curve, in, in, kInput, 1.0);
  // A count of 0 makes lines solid again for the curves that follow.
  cairo_set_dash(cr, nullptr, 0, 0);
  // When this holds, one curve and one settings row stand for both channels.
  const bool same = data.linked || (data.curves[0].thresholdDb == data.curves[1].thresholdDb &&
                                    data.curves[0].ratio == data.curves[1].ratio &&
                                    data.curves[0].softness == data.curves[1].softness &&
                                    data.curves[0].makeupDb == data.curves[1].makeupDb &&
                                    data.curves[0].enabled == data.curves[1].enabled);
  for (int c = same ? 0 : 1; c >= 0; --c)
    Line(cr, curve, in, StaticCurveOutputDb(data.curves[c], in), kChannel[c], 2.0);
  cairo_restore(cr);

  // The settings beside the curve.
  double y = 675;
  // y is the baseline of the row last written. Each further row moves it down first, so one left
  // out leaves no gap.
  SetColour(cr, kInk);
  Text(cr, "Settings", kLeft + 300, y, 13, 0.0, true);
  for (int c = 0; c < 2; ++c) {
    if (same && c == 1) break;
    const auto& k = data.curves[c];
    y += 24;
    SetColour(cr, kChannel[c]);
    const std::string who = same ? std::string(ch[0]) + " and " + ch[1] : ch[c];
    char line[200];
    std::snprintf(line, sizeof line,
                  "%s: threshold %.1f dB, ratio %g, softness %.1f, make-up %.1f dB%s", who.c_str(),
                  k.thresholdDb, k.ratio, k.softness, k.makeupDb, k.enabled ? "" : ", off");
    Text(cr, line, kLeft + 300, y, 12, 0.0);
  }
  SetColour(cr, kInk);
  y += 24;
  std::string mode = data.middleSide ? "middle/side" : "left/right";
  if (data.linked) mode += ", channels linked (channel 1's settings)";
  if (data.bypassed) mode += ", bypassed";
  Text(cr, "processing: " + mode, kLeft + 300, y, 12, 0.0);
  y += 24;
  SetColour(cr, kInput);
  Text(cr, "dashed: output = input", kLeft + 300, y, 12, 0.0);
  if (inNonFinite > 0 || outNonFinite > 0) {
    y += 24;
    cairo_set_source_rgb(cr, 0.75, 0.0, 0.0);
    char line[200];
    std::snprintf(line, sizeof line,
                  "not finite (NaN or infinite): %lld input and %lld output samples,",
                  static_cast<long long>(inNonFinite), static_cast<long long>(outNonFinite));
    Text(cr, line, kLeft + 300, y, 12, 0.0);
    Text(cr, "left out of the levels", kLeft + 300, y + 16, 12, 0.0);
    // Counts the second line, so that a note after it does not overlap.
    y += 16;
  }
  if (!data.twinMatches) {
    y += 24;
    cairo_set_source_rgb(cr, 0.75, 0.0, 0.0);
    Text(cr, "the module's output differed from this tool's copy of the compressor:", kLeft + 300,
         y, 12, 0.0);
    Text(cr, "the reduction shown may not be the module's", kLeft + 300, y + 16, 12, 0.0);
  }

  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Encoded in memory: the file is written like the tool's other outputs.
  std::vector<uint8_t> png;
  // cairo hands over the encoded file piece by piece. The lambda captures nothing, so that it
  // converts to a C function pointer, and gets the vector through closure.
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* bytes, unsigned int n) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), bytes, bytes + n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  // Freed before the check, so that the throw does not leak it; a partly filled png is dropped
  // with the exception.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cannot draw the report: ") +
                             cairo_status_to_string(status));
  return png;
}
