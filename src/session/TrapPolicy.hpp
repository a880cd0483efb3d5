// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What each trapped key (F1, F2, F5, F10) does on a screen: left as the
// screen before set it, off (an ordinary key), or on and leading to a screen.
// Every screen names its policy in its folder's screen list; the flow loop
// applies it on entry. A screen that changes a key part way through applies
// a policy of its own at that point.
#include <array>
#include <cstdint>
#include <span>

#include "console/Failure.hpp"
#include "session/Screen.hpp"

namespace talverno {

enum class TrapUse : std::uint8_t { Keep, Off, On };

struct TrapSetting {
  TrapUse use = TrapUse::Keep;
  ScreenBody target = nullptr;  // for On
};

class TrapPolicy {
 public:
  constexpr TrapPolicy on(console::TrapKey key, ScreenBody target) const { return with(key, {TrapUse::On, target}); }
  constexpr TrapPolicy off(console::TrapKey key) const { return with(key, {TrapUse::Off, nullptr}); }
  constexpr TrapPolicy keep(console::TrapKey key) const { return with(key, {TrapUse::Keep, nullptr}); }
  constexpr TrapPolicy allOff() const {
    TrapPolicy p = *this;
    for (TrapSetting& k : p.keys_) k = {TrapUse::Off, nullptr};
    return p;
  }
  constexpr const TrapSetting& operator[](console::TrapKey key) const { return keys_[index(key)]; }

 private:
  static constexpr std::size_t index(console::TrapKey key) { return static_cast<std::size_t>(key); }
  constexpr TrapPolicy with(console::TrapKey key, TrapSetting setting) const {
    TrapPolicy p = *this;
    p.keys_[index(key)] = setting;
    return p;
  }
  std::array<TrapSetting, console::kTrapKeyCount> keys_{};
};

// Every key left as it was.
inline constexpr TrapPolicy kTraps{};

// A screen the flow loop enters, by name (for messages and tests), with the
// policy its traps take on entry.
struct ScreenSpec {
  const char* name;
  ScreenBody body;
  TrapPolicy entry;
};

inline constexpr console::TrapKey kTrapKeys[] = {console::TrapKey::F1, console::TrapKey::F2, console::TrapKey::F5,
                                                 console::TrapKey::F10};

}  // namespace talverno
