// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/ConfigFile.hpp"

#include <array>
#include <cmath>
#include <optional>

#include "config/AtomicFile.hpp"
#include "config/BoundedFile.hpp"
#include "console/Cp437.hpp"
#include "console/Failure.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"

namespace talverno {
namespace {

using console::Precision;
using console::RuntimeFailure;

std::array<std::string, 9> labels() {
  return {
      console::cp437("****************************** ATTENZIONE ***********************************"),
      console::cp437("------ NON MODIFICARE PER NESSUN MOTIVO I DATI CONTENUTI IN QUESTO FILE -----"),
      console::cp437("********  Nome del file di configurazione ----- "),
      console::cp437("--------  Tipo di motore ------ "),
      console::cp437("------------------------------- Passi per giro n° "),
      console::cp437("------------------------------- Movimento del motore a "),
      console::cp437("------------------------------- Timing in sec. "),
      console::cp437("********  Configurazione del riduttore ----------"),
      console::cp437("-------------- Rapporto di "),
  };
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads the items of a file one by one: a comma or a line end after each.
class ItemReader {
 public:
  explicit ItemReader(std::string bytes) : b_(std::move(bytes)) {}
  bool atEnd() const { return pos_ >= b_.size(); }

  std::string text() {
    std::string raw = rawItem(true);
    return raw;
  }
  double number(const char* what) {
    std::string raw = rawItem(false);
    auto v = console::parseNumberText(raw);
    // 1D400 reads as an infinity: no number a file can hold.
    if (!v || !std::isfinite(*v)) throw RuntimeFailure(std::string("malformed number for ") + what);
    return *v;
  }

 private:
  std::string rawItem(bool allowQuotes) {
    while (pos_ < b_.size() && b_[pos_] == ' ') ++pos_;
    if (atEnd()) throw RuntimeFailure("the file ends inside a block of items");
    std::string item;
    if (allowQuotes && b_[pos_] == '"') {
      std::size_t close = b_.find('"', pos_ + 1);
      if (close == std::string::npos) throw RuntimeFailure("a text item without its closing quote");
      item = b_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      while (pos_ < b_.size() && b_[pos_] == ' ') ++pos_;
    } else {
      while (pos_ < b_.size() && b_[pos_] != ',' && b_[pos_] != '\r' && b_[pos_] != '\n') item += b_[pos_++];
      while (!item.empty() && item.back() == ' ') item.pop_back();
      // A quote inside an unquoted item: no text the file form can hold.
      if (item.find('"') != std::string::npos) throw RuntimeFailure("a stray quote in an item");
    }
    endOfItem();
    return item;
  }
  void endOfItem() {
    if (atEnd()) return;
    if (b_[pos_] == ',') {
      ++pos_;
      return;
    }
    if (b_[pos_] == '\r') ++pos_;
    if (pos_ < b_.size() && b_[pos_] == '\n') {
      ++pos_;
      return;
    }
    if (pos_ < b_.size()) throw RuntimeFailure("an item not followed by a comma or a line end");
  }

  std::string b_;
  std::size_t pos_ = 0;
};

// Old editors end a file with the DOS end-of-file byte, or with blank lines
// after the last block: neither holds an item.
std::string withoutTrailer(std::string bytes) {
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
  std::size_t end = bytes.size();
  while (end > 0 &&
         (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
    --end;
  bytes.resize(end);
  return bytes;
}

// A configuration is a few hundred bytes: more than this is no such file.
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

void ConfigFile::deriveLabels(MachineConfig& r) {
  if (r.menuChoice == "1")
    r.motorLabel = " UNIPOLARE ";
  else if (r.menuChoice == "2")
    r.motorLabel = " BIPOLARE ";
  r.ratioKindLabel = r.ratio >= 1 ? console::N_("riduzione ") : console::N_("moltiplicazione ");
}

std::string ConfigFile::text(const MachineConfig& r) {
  const auto L = labels();
  const std::string crlf = "\r\n";
  std::string t;
  t += quoted(L[0]) + crlf;
  t += quoted(L[1]) + crlf;
  t += quoted(L[2]) + "," + quoted(r.fileName) + crlf;
  t += quoted(L[3]) + "," + quoted(r.motorLabel) + crlf;
  t += quoted(L[4]) + "," + console::numberText(r.stepsPerRev, Precision::Single) + crlf;
  t += quoted(L[5]) + "," + quoted(stepModeLabel(r.stepMode)) + crlf;
  t += quoted(L[6]) + "," + console::numberText(r.timingSeconds, Precision::Single) + crlf;
  t += quoted(L[7]) + crlf;
  t += quoted(L[8]) + "," + quoted(r.ratioKindLabel) + "," + console::numberText(r.ratio, Precision::Double) + crlf;
  return t;
}

void ConfigFile::write(const std::filesystem::path& path, MachineConfig& record) {
  // Never a file the reader refuses.
  if (!record.timingUsable()) throw RuntimeFailure("a timing shorter than 1/512 second cannot be saved");
  deriveLabels(record);
  writeFileAtomically(path, text(record));
}

void ConfigFile::read(const std::filesystem::path& path, MachineConfig& r) {
  ItemReader items(withoutTrailer(*readBoundedFile(path, kMaxFileBytes, "a configuration", FileLinks::Follow)));
  if (items.atEnd()) throw RuntimeFailure("the file is empty");
  while (!items.atEnd()) {
    items.text();  // L1
    items.text();  // L2
    items.text();  // L3
    r.fileName = items.text();
    items.text();  // L4
    r.motorLabel = items.text();
    items.text();  // L5
    r.stepsPerRev = console::toSingle(items.number("the steps per revolution"));
    items.text();  // L6
    r.stepModeLabelRead = items.text();
    // Half step only for its own label: a label of neither kind is full
    // step on every load, whatever was loaded before (as on a fresh start).
    r.stepMode = r.stepModeLabelRead == stepModeLabel(StepMode::Half) ? StepMode::Half : StepMode::Full;
    items.text();  // L7
    r.timingSeconds = console::toSingle(items.number("the timing"));
    // A step shorter than the calibration's shortest delay drives the motor
    // faster than it was ever tried: it stalls and loses its position.
    if (!r.timingUsable()) throw RuntimeFailure("a timing shorter than 1/512 second");
    items.text();  // L8
    items.text();  // L9
    r.ratioKindLabel = items.text();
    r.ratio = items.number("the ratio");
  }
}

MachineConfig ConfigFile::defaultRecord() {
  MachineConfig r;
  r.fileName = "prova.tav";
  r.menuChoice = "2";
  r.stepsPerRev = 48;
  r.stepMode = StepMode::Full;
  r.timingSeconds = 0.03125f;
  r.ratio = 1;
  deriveLabels(r);
  return r;
}

}  // namespace talverno
