// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/flow/FlowLoop.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "console/Failure.hpp"
#include "screens/flow/ScreenTable.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

int runScreens(Session& session, Screen first) {
  const std::vector<ScreenSpec> table = screenTable();
  Screen current = first;
  while (current) {
    try {
      const ScreenSpec& spec = specOf(table, current);
      session.screen.name = spec.name;
      // Whatever way a screen was left, a run that held the workpiece ends
      // (the run's screen begins it again on entry).
      session.motion.endRun();
      session.applyTraps(spec.entry);
      current = spec.body(session);
    } catch (const console::TrapFired& fired) {
      current = session.trapTarget(fired.key);
    } catch (const console::LostSteps&) {
      // The reference sensor disagreed during a move: the motor stands
      // where it stopped, holding the workpiece.
      session.console.log("lost steps");
      current = Screen(lostStepsScreen);
    } catch (const console::RuntimeFailure& failure) {
      std::string text = failure.what();
      std::replace(text.begin(), text.end(), '\n', ' ');  // one line of the event log
      session.console.log("failure " + text);
      current = Screen(errorScreen);
    } catch (const console::ProgramEnd& end) {
      if (!end.message.empty()) session.fatalMessage = end.message;
      return end.status;
    }
  }
  return 0;
}

}  // namespace talverno
