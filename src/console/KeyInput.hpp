// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading keys: polls, waits for a key or a choice, pauses, and prompted line
// entry of numbers and texts. Every wait is made of check points.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/Console.hpp"

namespace talverno::console {

enum class EntryForm {
  QuestionMark,  // the prompt, then "? "
  Plain,         // the prompt as it is (it ends in "? " already)
  SameRow,       // as QuestionMark, and the cursor stays on the row after Enter
};

class KeyInput {
 public:
  explicit KeyInput(Console& console) : console_(console) {}

  // "" or the oldest waiting key, at once.
  std::string poll();
  // The next key, waiting as long as it takes.
  std::string waitKey();
  // Waits for any key and discards it.
  void waitAnyKey();
  // Waits for one of the keys (letters in either case) and returns it as
  // listed; every other key is discarded.
  std::string waitChoice(std::initializer_list<std::string_view> choices);
  // The same, the answer then shown after the question (its key in the
  // language of the screens), so that the choice stays in sight.
  std::string waitChoiceShown(std::initializer_list<std::string_view> choices);
  // Waits the seconds or until a key is pressed; the key stays buffered.
  void pause(double seconds);

  std::int16_t inputInteger(std::string_view prompt, EntryForm form);
  float inputSingle(std::string_view prompt, EntryForm form);
  double inputDouble(std::string_view prompt, EntryForm form);
  std::string inputText(std::string_view prompt, EntryForm form);
  // A text of at most `longest` characters: further keys are not taken, so
  // that an entry on a screen's row does not run over the rows below it.
  std::string inputText(std::string_view prompt, EntryForm form, std::size_t longest);
  // The line as typed, blanks at its ends taken off: commas and quotes are
  // the caller's to judge (never "Redo from start").
  std::string inputLine(std::string_view prompt, EntryForm form, std::size_t longest);

 private:
  enum class Kind { Integer, Single, Double, Text, Line };
  struct Parsed {
    bool ok = false;
    bool overflow = false;
    double number = 0;
    std::string text;
  };
  Parsed entry(std::string_view prompt, EntryForm form, Kind kind, std::size_t longest = kLongestLine);
  std::string readLine(std::size_t longest);
  static constexpr std::size_t kLongestLine = 255;
  static Parsed parse(const std::string& line, Kind kind);

  Console& console_;
};

}  // namespace talverno::console
