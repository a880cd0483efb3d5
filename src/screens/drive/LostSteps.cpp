// SPDX-License-Identifier: GPL-2.0-or-later
// Steps lost: the reference sensor was seen where the workpiece is not at
// its reference, or not seen where it is. The motor has stopped and holds
// the workpiece; the user takes the sensor's place as the reference again
// or leaves.
#include <string>

#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

Screen lostStepsScreen(Session& s) {
  const BoardLines::Mismatch m = s.motion.lines().mismatch();
  // The record says where: after the last point reached.
  const int point = s.manualPointsStored > 0 ? s.manualPointsStored : s.automaticPoint + 1;
  const std::size_t trusted = s.trust.trustedNow(s.motion.lines().checksPassed());
  if (s.jobs) {
    s.jobs->lostSteps(point, m.seenAt, trusted);
    s.endJobRecord("lost steps");
  }
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F2));
  s.text().setWindow();
  s.text().selectText();
  s.text().setRows(25);
  s.text().clear();
  at(s, 4, 27, "ATTENZIONE ! PASSI PERSI");
  const long tolerance = s.motion.lines().toleranceSteps();
  at(s, 7, 1,
     console::trf(" Il sensore era atteso a un suo bordo (tolleranza %s, %s gradi),",
                  console::stepsText(tolerance).c_str(),
                  console::roundedNumber(s.scale.degreesOf(tolerance), 3).c_str()));
  if (m.seenAt)
    at(s, 8, 1,
       console::trf(" ed è stato visto a %s (%s gradi) da dove era atteso.", console::stepsText(*m.seenAt).c_str(),
                    console::roundedNumber(s.scale.degreesOf(*m.seenAt), 3).c_str()));
  else
    at(s, 8, 1, " ma non è stato visto dove doveva essere.");
  at(s, 10, 1, " Il motore si è fermato e tiene il pezzo: i punti fatti dopo l'ultimo controllo");
  at(s, 11, 1, " non sono affidabili. Controllare bloccaggi, trucioli e il ritardo tra i passi.");
  // Which of the job's points those are.
  const std::vector<int>& made = s.trust.made;
  if (made.size() == trusted + 1)
    at(s, 13, 1, console::trf(" Punto non affidabile: %d.", made.back()));
  else if (made.size() > trusted)
    at(s, 13, 1, console::trf(" Punti non affidabili: da %d a %d.", made[trusted], made.back()));
  if (m.seenAt)
    at(s, 16, 10, "R = Il sensore diventa il riferimento (posizionamento da qui)");
  else
    at(s, 16, 10, "R = Torna al posizionamento per cercare il riferimento");
  at(s, 23, 1, " R = Riferimento           ESC = Menù configurazione                 F10 = EXIT");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "R"});
  if (key == console::keys::kEsc) return Screen(configurationMenu);
  // Where the sensor was seen is the reference again: the steps it found
  // lost are taken into the check, whatever moves the positioning makes.
  s.motion.lines().acceptSensor();
  return Screen(positioning);
}

std::span<const ScreenSpec> signalScreens() {
  static constexpr ScreenSpec kScreens[] = {
      {"lost steps", lostStepsScreen, kTraps.allOff().on(TrapKey::F10, exitProgram)},
  };
  return kScreens;
}

}  // namespace talverno
