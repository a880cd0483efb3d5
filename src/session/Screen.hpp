// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A screen is entered from its beginning, does its work and names the next
// screen. An empty screen ends the program.

namespace talverno {

struct Session;
class Screen;

using ScreenBody = Screen (*)(Session&);

class Screen {
 public:
  Screen() = default;
  Screen(ScreenBody fn) : body_(fn) {}  // NOLINT: screens convert from plain functions
  explicit operator bool() const { return body_ != nullptr; }
  ScreenBody body() const { return body_; }
  Screen operator()(Session& session) const { return body_(session); }

 private:
  ScreenBody body_ = nullptr;
};

}  // namespace talverno
