// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A console with a virtual clock and keys typed from a list: the keys are
// pressed one at a time whenever the program waits for a key.
#include <deque>
#include <string>
#include <vector>

#include "console/Console.hpp"
#include "console/Failure.hpp"
#include "console/Key.hpp"
#include "console/VirtualClock.hpp"

namespace talverno::testing {

class ScriptedFrontEnd : public console::FrontEnd {
 public:
  std::deque<std::string> keys;
  console::VirtualClock* clock = nullptr;
  int beeps = 0;
  void pump(console::Console&) override {}
  void idle(console::Console& c, double deadline, console::IdleKind kind) override {
    if (kind == console::IdleKind::Key && !keys.empty()) {
      std::string k = keys.front();
      keys.pop_front();
      c.feedKey(k);
      return;
    }
    if (kind == console::IdleKind::Key && deadline == console::kNoDeadline) throw console::ProgramEnd{3};
    clock->jumpTo(deadline);
  }
  void beep() override { ++beeps; }
};

struct FakeConsole {
  console::VirtualClock clock;
  ScriptedFrontEnd frontEnd;
  console::Console console{clock, frontEnd, nullptr};
  FakeConsole() { frontEnd.clock = &clock; }
  void type(const std::string& text) {
    for (char c : text) frontEnd.keys.emplace_back(1, c);
  }
  void press(const std::string& key) { frontEnd.keys.push_back(key); }
  std::string row(int r) const {
    std::string s;
    for (int c = 1; c <= console::kColumns; ++c) s += static_cast<char>(console.frame.cell(r, c).ch);
    return s;
  }
};

}  // namespace talverno::testing
