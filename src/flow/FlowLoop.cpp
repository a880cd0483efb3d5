// SPDX-License-Identifier: GPL-2.0-or-later
#include "flow/FlowLoop.hpp"

#include <any>

#include "console/Failure.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

int runScreens(Session& session, Screen first) {
  Screen current = std::move(first);
  // A screen returns its successor; an empty one ends the run with status 0.
  while (current) {
    try {
      current = current(session);
    } catch (const console::TrapFired& fired) {
      const std::any& handler = session.console.traps.handler(fired.key);
      // The handler must hold exactly a Screen: any_cast throws on any other type, and the sibling
      // catch blocks would not take that.
      current = handler.has_value() ? std::any_cast<Screen>(handler) : Screen(errorScreen);
    } catch (const console::RuntimeFailure&) {
      current = Screen(errorScreen);
    } catch (const console::ProgramEnd& end) {
      return end.status;
    }
  }
  return 0;
}

}  // namespace talverno
