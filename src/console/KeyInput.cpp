// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/KeyInput.hpp"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"

namespace talverno::console {
namespace {

// Turns the console's buffered keys into single answers or checked line entries. Waits go through
// console_.waitForKey, and takeKey then removes the key; pause leaves it buffered. The input
// methods all run through entry, which prints the prompt, lets readLine collect and echo the keys,
// and has parse accept or reject the line, asking again until it is accepted. Traps are deferred
// during line entry, so entry must pass a check point before it returns or repeats the prompt.
bool sameLetterKey(std::string_view key, std::string_view choice) {
  // Extended keys have two characters, the first of them 0, and must match exactly; case folding
  // is for single characters.
  if (key.size() != 1 || choice.size() != 1) return key == choice;
  // Keys run up to 255, and isalpha and tolower are undefined for negative values, so a signed
  // char has to be converted first.
  auto a = static_cast<unsigned char>(key[0]), b = static_cast<unsigned char>(choice[0]);
  if (std::isalpha(a) && std::isalpha(b)) return std::tolower(a) == std::tolower(b);
  return a == b;
}

// The answer letters a translation may name instead: S (si) and O (orario)
// are Y and C in English. Their letter in the language chosen is accepted
// beside the Italian one, unless it is itself one of the choices.
[[maybe_unused]] constexpr const char* kAnswerLetters[] = {NC_("answer key", "S"), NC_("answer key", "O")};

bool answersChoice(std::string_view key, std::string_view choice, std::initializer_list<std::string_view> choices) {
  if (sameLetterKey(key, choice)) return true;
  if (choice.size() != 1) return false;
  const std::string alias = trAnswerKey(choice);
  if (alias == choice || !sameLetterKey(key, alias)) return false;
  // A listed choice wins over a translated letter: if S were translated as N, the key N among the
  // choices S and N would still mean N.
  return std::none_of(choices.begin(), choices.end(), [&](std::string_view c) { return sameLetterKey(alias, c); });
}

std::string trimBlanks(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::string KeyInput::poll() {
  console_.checkPoint();
  return console_.takeKey();
}

std::string KeyInput::waitKey() {
  console_.waitForKey(kNoDeadline);
  return console_.takeKey();
}

void KeyInput::waitAnyKey() { waitKey(); }

std::string KeyInput::waitChoice(std::initializer_list<std::string_view> choices) {
  console_.text.showCursor(true);
  while (true) {
    std::string key = waitKey();
    for (std::string_view c : choices)
      if (answersChoice(key, c, choices)) {
        console_.text.showCursor(false);
        return std::string(c);
      }
  }
}

std::string KeyInput::waitChoiceShown(std::initializer_list<std::string_view> choices) {
  std::string choice = waitChoice(choices);
  console_.text.write(cp437(trAnswerKey(choice)));
  return choice;
}

void KeyInput::pause(double seconds) { console_.waitForKey(console_.now() + seconds); }

std::string KeyInput::readLine(std::size_t longest) {
  std::string line;
  std::vector<std::pair<int, int>> cells;  // where each echoed character landed
  TextScreen& t = console_.text;
  t.showCursor(true);
  while (true) {
    // Deferring the traps keeps a function key from breaking off a half-typed line.
    console_.waitForKey(kNoDeadline, TrapMode::Defer);
    std::string key = console_.takeKey();
    if (key == keys::kEnter) break;
    if (key == keys::kBackspace) {
      if (line.empty()) continue;
      // cells and line grow and shrink together, so a line that is not empty has a cell here. The
      // stored position leads back even across a row change, where one column to the left would
      // not.
      auto [row, column] = cells.back();
      cells.pop_back();
      line.pop_back();
      t.moveTo(row, column);
      t.write(" ");
      t.moveTo(row, column);
      continue;
    }
    // Enter and Backspace were handled above, so both still work once the line is full.
    if (key.size() != 1 || static_cast<unsigned char>(key[0]) < 32 || line.size() >= longest) continue;
    t.write(key);
    line += key;
    cells.emplace_back(t.row(), t.column() - 1);
  }
  t.showCursor(false);
  return line;
}

// A result with ok false makes entry ask again; overflow marks a number that was read but does not
// fit its kind. An empty line is accepted, as 0 or as an empty text.
KeyInput::Parsed KeyInput::parse(const std::string& line, Kind kind) {
  Parsed p;
  if (kind == Kind::Line) {
    p.text = trimBlanks(line);
    p.ok = true;
    return p;
  }
  if (kind == Kind::Text) {
    std::string s = trimBlanks(line);
    if (!s.empty() && s[0] == '"') {
      // The search starts after the opening quote. Without a closing one the rest of the line is
      // the text: "abc gives abc.
      std::size_t close = s.find('"', 1);
      if (close == std::string::npos) {
        p.text = s.substr(1);
      } else {
        if (!trimBlanks(s.substr(close + 1)).empty()) return p;  // more after the quotes
        // For "a,b" close is 4, so 3 characters are taken, comma included.
        p.text = s.substr(1, close - 1);
      }
    } else {
      if (s.find(',') != std::string::npos) return p;  // a comma followed by more items
      p.text = s;
    }
    p.ok = true;
    return p;
  }
  std::string s = trimBlanks(line);
  if (s.find(',') != std::string::npos) return p;
  if (s.empty()) {
    p.ok = true;
    return p;
  }
  auto value = parseNumberText(s);
  if (!value) return p;
  p.number = *value;
  // The integer test rounds first: 32767.4 fits as 32767, but 32767.5 goes to 32768 and overflows.
  // An exponent too large for a double, as in 1E999, arrives here as infinity.
  if (!std::isfinite(*value) || (kind == Kind::Integer && !fitsInt16(*value)) ||
      (kind == Kind::Single && std::fabs(*value) > FLT_MAX)) {
    p.overflow = true;
    return p;
  }
  p.ok = true;
  return p;
}

KeyInput::Parsed KeyInput::entry(std::string_view prompt, EntryForm form, Kind kind, std::size_t longest) {
  TextScreen& t = console_.text;
  while (true) {
    t.write(prompt);
    if (form != EntryForm::Plain) t.write("? ");
    std::string line = readLine(longest);
    Parsed p = parse(line, kind);
    if (p.ok) {
      // Only an accepted entry may keep its row; a rejected one moves down, so that the messages
      // start on a row of their own.
      if (form != EntryForm::SameRow) t.writeLine();
      console_.checkPoint();  // a trapped key typed during the entry fires now
      return p;
    }
    t.writeLine();
    console_.checkPoint();
    if (p.overflow) t.writeLine("Overflow");
    t.writeLine("Redo from start");
  }
}

std::int16_t KeyInput::inputInteger(std::string_view prompt, EntryForm form) {
  // parse has applied the same range test, so this conversion does not throw. Halves go to even:
  // 2.5 gives 2, 3.5 gives 4.
  return toInt16(entry(prompt, form, Kind::Integer).number);
}

float KeyInput::inputSingle(std::string_view prompt, EntryForm form) {
  return toSingle(entry(prompt, form, Kind::Single).number);
}

double KeyInput::inputDouble(std::string_view prompt, EntryForm form) {
  return entry(prompt, form, Kind::Double).number;
}

std::string KeyInput::inputText(std::string_view prompt, EntryForm form) {
  return entry(prompt, form, Kind::Text).text;
}

std::string KeyInput::inputText(std::string_view prompt, EntryForm form, std::size_t longest) {
  return entry(prompt, form, Kind::Text, std::min(longest, kLongestLine)).text;
}

std::string KeyInput::inputLine(std::string_view prompt, EntryForm form, std::size_t longest) {
  return entry(prompt, form, Kind::Line, std::min(longest, kLongestLine)).text;
}

}  // namespace talverno::console
