// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobs/JobFiles.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "config/AtomicFile.hpp"
#include "console/Translate.hpp"
#include "division/DivisionPlan.hpp"

namespace talverno::jobs {
namespace {

using console::tr;
using console::trf;

// The picture's extent in millimetres: the rim, or the tool circles if they
// reach farther, and a margin.
double extentMm(const JobFile& f) {
  double r = std::fabs(f.job.objectDiameter) / 2;
  for (const JobPoint& p : f.points) r = std::max(r, std::hypot(p.x, p.y) + std::fabs(f.job.toolDiameter) / 2);
  return 2 * r * 1.1 + 2;
}

// Which point numbers the drawing names: every one while labels of
// `labelMm` millimetres stand apart on the points' circle, else every k-th
// (1, 1 + k, ...), so that they never merge into a band.
int labelEvery(const JobFile& f, double labelMm) {
  if (f.points.size() < 2) return 1;
  double radius = 0;
  for (const JobPoint& p : f.points) radius = std::max(radius, std::hypot(p.x, p.y));
  const double pitch = 2 * kDivisionPi * radius / static_cast<double>(f.points.size());  // mm between neighbours
  const double needed = 2.5 * labelMm;  // a label of up to four digits and a gap
  if (pitch >= needed || pitch <= 0) return 1;
  const double wanted = std::ceil(needed / pitch);
  if (!(wanted < 1000)) return 1000;  // points too close for any label: one in a thousand
  const int every = static_cast<int>(wanted);
  for (int nice : {2, 5, 10, 20, 25, 50, 100, 200, 500, 1000})
    if (nice >= every) return nice;
  return every;
}

// Draws the job with the object's centre at (cx, cy), `k` units a millimetre, y up.
void drawJob(cairo_t* cr, const JobFile& f, double cx, double cy, double k) {
  cairo_set_line_width(cr, std::max(0.5, 0.3 * k));
  cairo_set_source_rgb(cr, 0.6, 0.5, 0);
  cairo_arc(cr, cx, cy, std::fabs(f.job.objectDiameter) / 2 * k, 0, 2 * kDivisionPi);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0.6, 0);
  const double dash[] = {2 * k, 1 * k};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, cx + std::fabs(f.job.objectDiameter) / 2 * k, cy);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0.7, 0, 0.7);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  const double fontSize = std::max(6.0, 0.04 * extentMm(f) * k);
  cairo_set_font_size(cr, fontSize);
  const int every = labelEvery(f, fontSize / k);
  for (const JobPoint& p : f.points) {
    const double x = cx + p.x * k, y = cy - p.y * k;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, std::fabs(f.job.toolDiameter) / 2 * k, 0, 2 * kDivisionPi);
    cairo_stroke(cr);
    if ((p.number - 1) % every != 0) continue;  // every point marked, every k-th named
    cairo_move_to(cr, x + std::fabs(f.job.toolDiameter) / 2 * k + 1, y - 1);
    cairo_show_text(cr, std::to_string(p.number).c_str());
  }
}

void check(cairo_status_t status, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + what + ": " + cairo_status_to_string(status));
}

// Cairo writes into memory; the bytes then go to their file whole, under a
// temporary of their own (never through a link planted at either name).
cairo_status_t appendBytes(void* to, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string csvText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

namespace {

// The shortest text that reads back to the same value of its own type.
template <typename T>
std::string shortestText(T value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

}  // namespace

std::string csvNumber(double value) { return shortestText(value); }
std::string csvSingle(float value) { return shortestText(value); }

std::string provedRanges(const JobFile& f) {
  std::vector<int> numbers;
  for (std::size_t i = 0; i < std::min(f.provedRows, f.points.size()); ++i) numbers.push_back(f.points[i].number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string ranges;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(numbers[i]) + (j > i ? "-" + std::to_string(numbers[j]) : "");
    i = j + 1;
  }
  return ranges;
}

std::size_t trustedPoints(const JobFile& f) {
  if (f.lostStepsAfter != 0) return std::min(f.trustedRows, f.points.size());
  return f.proofRecorded ? std::min(f.provedRows, f.points.size()) : f.points.size();
}

std::string countText(float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
  }
  return csvSingle(value);
}

std::string jobSvg(const JobFile& f) {
  const double size = extentMm(f), c = size / 2;
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "mm\" height=\"" << size << "mm\" viewBox=\"0 0 "
    << size << " " << size << "\">\n"
    << "  <title>TALVERNO " << f.name << ": millimetres, print at 1:1</title>\n"
    << "  <g fill=\"none\" stroke-width=\"0.2\">\n"
    << "    <circle id=\"rim\" cx=\"" << c << "\" cy=\"" << c << "\" r=\"" << std::fabs(f.job.objectDiameter) / 2
    << "\" stroke=\"#998000\"/>\n"
    << "    <line id=\"reference\" x1=\"" << c << "\" y1=\"" << c << "\" x2=\""
    << c + std::fabs(f.job.objectDiameter) / 2 << "\" y2=\"" << c
    << "\" stroke=\"#009900\" stroke-dasharray=\"2 1\"/>\n";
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
  const double k = std::min(10.0, 2000.0 / size);  // pixels a millimetre
  const int pixels = std::max(16, static_cast<int>(std::ceil(size * k)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels, pixels);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  drawJob(cr, f, pixels / 2.0, pixels / 2.0, k);
  cairo_destroy(cr);
  std::string bytes;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
  cairo_surface_destroy(surface);
  check(status, png.string());
  writeFileAtomically(png, bytes);
}

namespace {

// A number as the screen's table prints it: fixed decimals, never "-0.000".
std::string fixed(double value, int decimals) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string endedHow(const JobFile& f);

// How a run ended, in the screens' words; and when rows were lost to a full disk.
std::string endedText(const JobFile& f) {
  const std::string how = endedHow(f);
  return f.incomplete ? how + tr(" (registrazione incompleta: ultime righe perse, disco pieno)") : how;
}

std::string endedHow(const JobFile& f) {
  if (f.endedBy.empty()) return tr("la registrazione non ha fine (lavoro interrotto)");
  if (f.endedBy == "cut")
    return f.moveToPoint > 0 ? trf("lavoro interrotto durante il movimento al punto %d", f.moveToPoint)
                             : tr("lavoro interrotto");
  if (f.endedBy == "exit") return tr("terminato con F10");
  if (f.endedBy == "lost steps") return tr("fermato dal sensore di riferimento: passi persi");
  if (f.endedBy == "two triggers") return tr("fermato: due comandi dalla fresa durante un movimento");
  if (f.endedBy == "stop") return tr("completamento fermato con Esc");
  return trf("terminato con %s", f.endedBy.c_str());
}

// The heading's line on the part's accuracy, from the errors of the points
// that can be trusted: all but those after lost steps, and where the record
// says which points its sensor proved, only those.
std::string largestErrorText(const JobFile& f) {
  double degrees = 0, mm = 0;
  bool any = false;
  const std::size_t trusted = trustedPoints(f);
  if (f.lostStepsAfter != 0 && trusted == 0) return tr("Errore: nessun punto affidabile (passi persi)");
  // No point proved by the sensor: the errors of all, as the count has them.
  const bool countAlone = f.lostStepsAfter == 0 && f.proofRecorded && trusted == 0;
  for (std::size_t i = 0; i < (countAlone ? f.points.size() : trusted); ++i) {
    const JobPoint& p = f.points[i];
    if (!p.hasError) continue;
    any = true;
    degrees = std::max(degrees, std::fabs(p.errorDegrees));
    mm = std::max(mm, std::fabs(p.errorMm));
  }
  if (!any) return tr("Errore: posizioni scelte a vista");
  // Without take-up the lash is not known: the errors are those of the
  // steps made, not of the workpiece.
  if (f.job.recorded && f.job.lashSteps == 0)
    return trf("Errore massimo dei passi fatti: %s gradi, %s mm (gioco non compensato: non è l'errore del pezzo)",
               fixed(degrees, 4).c_str(), fixed(mm, 4).c_str());
  if (f.lostStepsAfter != 0)
    return trf("Errore massimo dei punti affidabili: %s gradi, %s mm sul cerchio delle divisioni",
               fixed(degrees, 4).c_str(), fixed(mm, 4).c_str());
  // No sensor checked the run: the count of steps is all it rests on.
  if (f.job.recorded && f.job.automatic && !f.job.sensorChecked)
    return trf("Errore massimo del pezzo, sul solo conteggio dei passi: %s gradi, %s mm", fixed(degrees, 4).c_str(),
               fixed(mm, 4).c_str());
  if (!f.proofRecorded || trusted == f.points.size())
    return trf("Errore massimo del pezzo: %s gradi, %s mm sul cerchio delle divisioni", fixed(degrees, 4).c_str(),
               fixed(mm, 4).c_str());
  if (countAlone)
    return trf("Errore massimo dei passi fatti: %s gradi, %s mm (nessun punto controllato dal sensore)",
               fixed(degrees, 4).c_str(), fixed(mm, 4).c_str());
  return trf("Errore massimo dei punti controllati: %s gradi, %s mm sul cerchio delle divisioni",
             fixed(degrees, 4).c_str(), fixed(mm, 4).c_str());
}

// When the record says and not all were: which points the sensor proved.
std::string provedText(const JobFile& f) {
  if (!f.proofRecorded || f.lostStepsAfter != 0 || f.provedRows >= f.points.size()) return {};
  const std::string ranges = provedRanges(f);
  if (ranges.empty()) return tr("Punti controllati dal sensore: nessuno (gli altri non controllati)");
  return trf("Punti controllati dal sensore: %s (gli altri non controllati)", ranges.c_str());
}

// What the accuracy rests on: the lash and the sensor's check.
std::string takeUpText(const JobFile& f) {
  if (!f.job.recorded || !f.job.automatic) return {};
  const std::string lash = f.job.lashSteps == 0 ? tr("Gioco: non compensato")
                                                : trf("Gioco: %ld passi compensati, avvicinamento %s", f.job.lashSteps,
                                                      f.job.approachClockwise ? tr("orario") : tr("antiorario"));
  return lash;
}

std::string sensorText(const JobFile& f) {
  if (!f.job.recorded || !f.job.automatic || f.job.sensor.empty()) return {};
  if (f.job.sensorChecked && f.job.sensorAtStopsOnly)
    return trf("Sensore %s: ogni fermata controllata, tolleranza %ld passi", f.job.sensor.c_str(),
               f.job.sensorToleranceSteps);
  if (f.job.sensorChecked)
    return trf("Sensore %s: ogni passaggio controllato, tolleranza %ld passi", f.job.sensor.c_str(),
               f.job.sensorToleranceSteps);
  return f.job.sensorSearchFailed
             ? trf("Sensore %s: ricerca del riferimento fallita, nessun controllo", f.job.sensor.c_str())
             : trf("Sensore %s: riferimento non cercato, nessun controllo", f.job.sensor.c_str());
}

// After lost steps: where the sensor said so, and the points not to trust.
std::string lostStepsText(const JobFile& f) {
  if (f.lostStepsAfter == 0) return {};
  std::string text =
      f.lostStepsSeen
          ? trf("ATTENZIONE: passi persi dopo il punto %d, bordo del sensore visto a %ld passi da dove era atteso",
                f.lostStepsAfter, *f.lostStepsSeen)
          : trf("ATTENZIONE: passi persi dopo il punto %d, sensore non visto dove doveva essere", f.lostStepsAfter);
  return text;
}

std::string untrustedText(const JobFile& f) {
  if (f.lostStepsAfter == 0 || f.trustedRows >= f.points.size()) return {};
  return trf("Punti non affidabili: da %d a %d", f.points[f.trustedRows].number, f.points.back().number);
}

}  // namespace

void writeJobSheet(const JobFile& f, const std::filesystem::path& pdf) {
  constexpr double kWidth = 595, kHeight = 842;  // A4 in points
  constexpr double kRowHeight = 11.5, kColumnWidth = 265, kBottom = kHeight - 40;
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  auto heading = [&](const std::string& title) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, 40, 50);
    cairo_show_text(cr, title.c_str());
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9.5);
  };
  heading("TALVERNO - " + f.name);
  const char* sense = !f.job.automatic  ? tr("rotazione con le frecce")
                      : f.job.clockwise ? tr("rotazione oraria")
                                        : tr("rotazione antioraria");
  // The step mode as the record holds it (Italian), in the sheet's language.
  const std::string stepMode = tr(f.job.stepMode.c_str());
  const std::string lines[] = {
      trf("Configurazione: %s, %s passi per giro, %s, timing %s s", f.job.configFile.c_str(),
          csvSingle(f.job.motorSteps).c_str(), stepMode.c_str(), csvSingle(f.job.timingSeconds).c_str()),
      trf("Riduttore: rapporto %s, %ld passi per giro del pezzo", csvNumber(f.job.ratio).c_str(),
          static_cast<long>(f.job.stepsPerTurn)),
      f.job.automatic ? trf("Lavoro: automatico, oggetto %s mm, utensile %s mm, distanza %s mm, %s divisioni, %s",
                            csvSingle(f.job.objectDiameter).c_str(), csvSingle(f.job.toolDiameter).c_str(),
                            csvSingle(f.job.centreDistance).c_str(), countText(f.job.divisionCount).c_str(), sense)
                      : trf("Lavoro: manuale, oggetto %s mm, utensile %s mm, distanza %s mm, %s",
                            csvSingle(f.job.objectDiameter).c_str(), csvSingle(f.job.toolDiameter).c_str(),
                            csvSingle(f.job.centreDistance).c_str(), sense),
      revisits(f) == 0 ? trf("Punti: %zu, %s", pointsMade(f), endedText(f).c_str())
                       : trf("Punti: %zu (e %zu ripassati), %s", pointsMade(f), revisits(f), endedText(f).c_str()),
      largestErrorText(f),
      takeUpText(f),
      sensorText(f),
      lostStepsText(f),
      untrustedText(f),
      provedText(f),
  };
  double y = 72;
  for (const std::string& l : lines) {
    if (l.empty()) continue;  // a line only some jobs have
    cairo_move_to(cr, 40, y);
    cairo_show_text(cr, l.c_str());
    y += 14;
  }
  // The drawing, top right on the first page; the table under the
  // parameters, in columns, continued on as many pages as it needs.
  const double box = 230, boxX = kWidth - 40 - box, boxY = y + 6;
  const double k = box / extentMm(f);
  cairo_rectangle(cr, boxX, boxY, box, box);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
  drawJob(cr, f, boxX + box / 2, boxY + box / 2, k);
  cairo_set_source_rgb(cr, 0, 0, 0);
  std::size_t i = 0;
  const std::size_t trusted = trustedPoints(f);
  auto column = [&](double x, double yTop, double yEnd) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 8);
    cairo_move_to(cr, x + 14, yTop);
    cairo_show_text(cr, tr("N.      X mm      Y mm   angolo     passi  errore mm"));
    for (double ry = yTop + kRowHeight; ry <= yEnd && i < f.points.size(); ry += kRowHeight, ++i) {
      const JobPoint& p = f.points[i];
      cairo_rectangle(cr, x, ry - 7, 7, 7);  // the box to tick
      cairo_set_line_width(cr, 0.6);
      cairo_stroke(cr);
      char line[160];
      // A point reached again with B or G has a star after its number.
      std::snprintf(line, sizeof line, p.revisit ? "%-3d* %9s %9s %8s %9ld %10s" : "%-4d %9s %9s %8s %9ld %10s",
                    p.number, fixed(p.x, 3).c_str(), fixed(p.y, 3).c_str(), fixed(p.angle, 2).c_str(), p.steps,
                    !p.hasError                                ? ""
                    : i < trusted                              ? fixed(p.errorMm, 4).c_str()
                    : f.lostStepsAfter == 0 && f.proofRecorded ? tr("non contr.")
                                                               : "");
      cairo_move_to(cr, x + 14, ry);
      cairo_show_text(cr, line);
    }
  };
  column(40, y + 14, boxY + box - 4);
  for (double x = 40; x + kColumnWidth - 15 <= kWidth && i < f.points.size(); x += kColumnWidth)
    column(x, boxY + box + 20, kBottom);
  for (int page = 2; i < f.points.size(); ++page) {
    cairo_show_page(cr);
    heading("TALVERNO - " + f.name + trf(" (segue, pagina %d)", page));
    for (double x = 40; x + kColumnWidth - 15 <= kWidth && i < f.points.size(); x += kColumnWidth)
      column(x, 78, kBottom);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  check(status, pdf.string());
  writeFileAtomically(pdf, bytes);
}

}  // namespace talverno::jobs
