// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A screen is entered from its beginning, does its work and names the next
// screen. An empty screen ends the program.
#include <functional>
#include <utility>

namespace talverno {

struct Session;

class Screen {
 public:
  using Body = std::function<Screen(Session&)>;
  Screen() = default;
  Screen(Screen (*fn)(Session&)) : body_(fn) {}  // NOLINT: screens convert from plain functions
  explicit Screen(Body body) : body_(std::move(body)) {}
  explicit operator bool() const { return static_cast<bool>(body_); }
  Screen operator()(Session& session) const { return body_(session); }

 private:
  Body body_;
};

}  // namespace talverno
