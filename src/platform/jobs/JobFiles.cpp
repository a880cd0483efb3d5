// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/jobs/JobFiles.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talverno::platform {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The picture's extent in millimetres: the rim, or the tool circles if they
// reach farther, and a margin.
double extentMm(const JobFile& f) {
  // With a 100 mm object, a 10 mm tool and points 55 mm from the centre, r is max(50, 55 + 5) = 60
  // and the extent is 2 * 60 * 1.1 + 2 = 134 mm. The final 2 keeps the result above zero for a job
  // with no sizes, as the callers divide by it. Diameters count by their absolute value.
  double r = std::fabs(f.job.objectDiameter) / 2;
  for (const JobPoint& p : f.points) r = std::max(r, std::hypot(p.x, p.y) + std::fabs(f.job.toolDiameter) / 2);
  return 2 * r * 1.1 + 2;
}

// Draws the job with the object's centre at (cx, cy), `k` units a millimetre, y up.
void drawJob(cairo_t* cr, const JobFile& f, double cx, double cy, double k) {
  // The line keeps a width of at least 0.5 units, so that a large job drawn at a small scale stays
  // visible. Colour, width and font set here remain in `cr` afterwards, and a caller that goes on
  // drawing must set its own.
  cairo_set_line_width(cr, std::max(0.5, 0.3 * k));
  cairo_set_source_rgb(cr, 0.6, 0.5, 0);
  cairo_arc(cr, cx, cy, std::fabs(f.job.objectDiameter) / 2 * k, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0.6, 0);
  const double dash[] = {2 * k, 1 * k};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, cx + std::fabs(f.job.objectDiameter) / 2 * k, cy);
  cairo_stroke(cr);
  // The dash pattern stays in the context until it is cleared; without this the tool circles would
  // be dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0.7, 0, 0.7);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, std::max(6.0, 0.04 * extentMm(f) * k));
  for (const JobPoint& p : f.points) {
    // Cairo's y grows downwards, hence the minus sign that puts positive y above the centre.
    const double x = cx + p.x * k, y = cy - p.y * k;
    // cairo_show_text leaves a current point behind the label, and cairo_arc would join it to the
    // next circle with a line. A new sub-path drops that point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, std::fabs(f.job.toolDiameter) / 2 * k, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_move_to(cr, x + std::fabs(f.job.toolDiameter) / 2 * k + 1, y - 1);
    cairo_show_text(cr, std::to_string(p.number).c_str());
  }
}

// Throws, so the callers destroy their cairo objects first and pass in the status they saved.
void check(cairo_status_t status, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + what + ": " + cairo_status_to_string(status));
}

}  // namespace

// The field is quoted even when it needs no quotes, so commas and line breaks can stand inside. A
// quote within the text is doubled: say "hi" becomes "say ""hi""".
std::string csvText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string csvNumber(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[40];
  // Seventeen significant digits are enough to read back exactly the same double, at the price of
  // texts such as 0.10000000000000001 for 0.1.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::string jobSvg(const JobFile& f) {
  // The view box has the same numbers as the size in millimetres, so one drawing unit is one
  // millimetre. The object's centre lies at (c, c), and y is subtracted because SVG's y grows
  // downwards.
  const double size = extentMm(f), c = size / 2;
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "mm\" height=\"" << size << "mm\" viewBox=\"0 0 "
    << size << " " << size << "\">\n"
    << "  <title>TALVERNO " << f.name << ": millimetres, print at 1:1</title>\n"
    << "  <g fill=\"none\" stroke-width=\"0.2\">\n"
    << "    <circle id=\"rim\" cx=\"" << c << "\" cy=\"" << c << "\" r=\"" << std::fabs(f.job.objectDiameter) / 2
    << "\" stroke=\"#998000\"/>\n"
    << "    <line id=\"reference\" x1=\"" << c << "\" y1=\"" << c << "\" x2=\"" << c + std::fabs(f.job.objectDiameter) / 2
    << "\" y2=\"" << c << "\" stroke=\"#009900\" stroke-dasharray=\"2 1\"/>\n";
  // The stream's default of 6 significant digits holds for the values above; the tool circles and
  // their labels get 10.
  s.precision(10);
  for (const JobPoint& p : f.points)
    s << "    <circle class=\"tool\" data-point=\"" << p.number << "\" cx=\"" << c + p.x << "\" cy=\"" << c - p.y
      << "\" r=\"" << std::fabs(f.job.toolDiameter) / 2 << "\" stroke=\"#b000b0\"/>\n"
      << "    <text x=\"" << c + p.x + std::fabs(f.job.toolDiameter) / 2 + 0.5 << "\" y=\"" << c - p.y
      << "\" font-size=\"" << std::max(1.0, size * 0.03) << "\" fill=\"#b000b0\" stroke=\"none\">" << p.number
      << "</text>\n";
  s << "  </g>\n</svg>\n";
  return s.str();
}

void writeJobPng(const JobFile& f, const std::filesystem::path& png) {
  const double size = extentMm(f);
  // Small jobs get 10 pixels a millimetre and large ones are scaled down: an extent of 134 mm
  // gives 1340 pixels, while 400 mm gives k = 5 and 2000 pixels.
  const double k = std::min(10.0, 2000.0 / size);  // pixels a millimetre
  const int pixels = std::max(16, static_cast<int>(std::ceil(size * k)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels, pixels);
  cairo_t* cr = cairo_create(surface);
  // The new image starts out black, so the white ground has to be painted before the drawing.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  drawJob(cr, f, pixels / 2.0, pixels / 2.0, k);
  cairo_destroy(cr);
  // The status is kept in a variable so that the surface is released before check() may throw.
  const cairo_status_t status = cairo_surface_write_to_png(surface, png.c_str());
  cairo_surface_destroy(surface);
  check(status, png.string());
}

void writeJobSheet(const JobFile& f, const std::filesystem::path& pdf) {
  constexpr double kWidth = 595, kHeight = 842;  // A4 in points
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 16);
  cairo_move_to(cr, 40, 50);
  cairo_show_text(cr, ("TALVERNO - " + f.name).c_str());
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 9.5);
  char line[200];
  const std::string lines[] = {
      "Configuration: " + f.job.configFile + ", " + csvNumber(f.job.motorSteps) + " steps, " + f.job.stepMode +
          ", timing " + csvNumber(f.job.timingSeconds) + " s, ratio " + csvNumber(f.job.ratio) + ", " +
          std::to_string(f.job.stepsPerTurn) + " steps a turn",
      "Job: " + std::string(f.job.automatic ? "automatic" : "manual") + ", object " + csvNumber(f.job.objectDiameter) +
          " mm, tool " + csvNumber(f.job.toolDiameter) + " mm, distance " + csvNumber(f.job.centreDistance) + " mm" +
          (f.job.automatic ? ", " + csvNumber(f.job.divisionCount) + " divisions" : "") + ", " +
          (!f.job.automatic ? "moved by the arrows" : f.job.clockwise ? "clockwise" : "counter-clockwise"),
      "Points: " + std::to_string(f.points.size()) +
          (f.endedBy.empty() ? ", the record has no end (the run was cut)" : ", ended by " + f.endedBy) +
          (f.moveToPoint > 0 ? ", cut during the move to point " + std::to_string(f.moveToPoint) : ""),
  };
  // Three lines of 14 points take y from 72 to 114. The layout below follows from it: the box
  // starts at 120 and the table at 128, so another parameter line moves both down.
  double y = 72;
  for (const std::string& l : lines) {
    cairo_move_to(cr, 40, y);
    cairo_show_text(cr, l.c_str());
    y += 14;
  }
  // The drawing, top right; the table under the parameters, in columns.
  const double box = 230, boxX = kWidth - 40 - box, boxY = y + 6;
  // extentMm() includes the margin, so the drawing at this scale fills the box without crossing
  // its frame.
  const double k = box / extentMm(f);
  cairo_rectangle(cr, boxX, boxY, box, box);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  drawJob(cr, f, boxX + box / 2, boxY + box / 2, k);
  // drawJob() left its own colour and font size; the table needs black and sets its size and face
  // again.
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double rowHeight = 11.5, top = y + 14;
  // With three parameter lines this gives 220 / 11.5 = 19 rows beside the drawing and 422 / 11.5 =
  // 36 rows in each column below it.
  const int rowsBeside = static_cast<int>((box - 10) / rowHeight);
  const int rowsBelow = static_cast<int>((kHeight - 50 - (boxY + box + 20)) / rowHeight);
  cairo_set_font_size(cr, 8);
  std::size_t i = 0;
  // `i` is shared by the calls, so each column goes on from the point where the one before
  // stopped. The title row is printed even for a job without points.
  auto column = [&](double x, double yTop, int rows) {
    cairo_move_to(cr, x + 14, yTop);
    cairo_show_text(cr, "N.     X mm        Y mm      angle       steps");
    for (int r = 1; r <= rows && i < f.points.size(); ++r, ++i) {
      const JobPoint& p = f.points[i];
      const double ry = yTop + r * rowHeight;
      cairo_rectangle(cr, x, ry - 7, 7, 7);  // the box to tick
      cairo_set_line_width(cr, 0.6);
      cairo_stroke(cr);
      std::snprintf(line, sizeof line, "%-4d %9.3f %11.3f %9.2f %11ld", p.number, p.x, p.y, p.angle, p.steps);
      cairo_move_to(cr, x + 14, ry);
      cairo_show_text(cr, line);
    }
  };
  // The columns are lined up by the field widths of the format, which works only in a fixed-width
  // face.
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  column(40, top, rowsBeside);
  // Columns start at x = 40 and 305; a third at 570 would pass the page edge. The sheet thus holds
  // 19 + 2 * 36 = 91 points, and a job of 100 ends with the note that 9 more are in job.csv.
  for (double x = 40; x + 250 <= kWidth && i < f.points.size(); x += 265) column(x, boxY + box + 20, rowsBelow);
  if (i < f.points.size()) {
    cairo_move_to(cr, 40, kHeight - 30);
    std::snprintf(line, sizeof line, "... and %zu points more: see job.csv", f.points.size() - i);
    cairo_show_text(cr, line);
  }
  cairo_destroy(cr);
  // The PDF is completed when the surface is finished, so the status is read after this call to
  // include errors of that last writing, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  check(status, pdf.string());
}

}  // namespace talverno::platform
