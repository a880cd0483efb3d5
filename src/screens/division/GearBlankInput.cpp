// SPDX-License-Identifier: GPL-2.0-or-later
// The gear blank: teeth and module (or diametral pitch) give the blank's
// diameters, the depth and the cutter; the automatic run then divides it.
#include <cmath>
#include <cstdio>
#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/DivisionPlan.hpp"
#include "division/GearBlank.hpp"
#include "screens/division/InputSteps.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

Screen gearHelp(Session& s) {
  s.pager.show(helpPages("gear", {25}, HelpLayout::Placed));
  s.text().clear();
  return Screen(gearBlankInput);
}

// Millimetres, and inches beside them for a gear given by diametral pitch.
std::string length(double mm, bool inches) {
  char text[64];
  if (inches)
    std::snprintf(text, sizeof text, console::tr("%9.3f mm  (%.4f pollici)"), mm, mm / kMillimetresPerInch);
  else
    std::snprintf(text, sizeof text, console::tr("%9.3f mm"), mm);
  return text;
}

}  // namespace

Screen gearBlankInput(Session& s) {
  DivisionJob& j = s.job;
  startInputScreen(s, "INGRANAGGIO A DENTI DRITTI");
  at(s, 23, 1, " F1 = HELP                                                          F10 = EXIT");
  at(s, 6, 21, "MODULO O DIAMETRAL PITCH (M / P) ? ");
  const bool byPitch = s.keys.waitChoiceShown({"M", "P"}) == "P";
  int teeth = 0;
  while (true) {
    s.text().moveTo(8, 21);
    // A whole count: 12.5 teeth are refused, not rounded.
    const float typed = s.keys.inputSingle(console::trCp437("NUMERO DEI DENTI ? "), console::EntryForm::Plain);
    if (typed >= 2 && typed <= static_cast<float>(s.scale.stepsPerTurn) && std::floor(typed) == typed) {
      teeth = static_cast<int>(typed);
      break;
    }
    s.console.beep();
    at(s, 8, 21, std::string(60, ' '));
  }
  float given = 0;
  while (true) {
    s.text().moveTo(9, 21);
    given = s.keys.inputSingle(console::trCp437(byPitch ? console::N_("DIAMETRAL PITCH (DENTI PER POLLICE) ? ")
                                                        : console::N_("MODULO IN MM ? ")),
                               console::EntryForm::Plain);
    // A module from 0.05 to 100 mm (a diametral pitch from 0.254 to 508):
    // the gears a dividing head cuts, and sizes every drawing can hold.
    const double moduleMm = byPitch ? moduleOfDiametralPitch(given) : given;
    if (given > 0 && moduleMm >= kSmallestModuleMm && moduleMm <= kLargestModuleMm) break;
    s.console.beep();
    at(s, 9, 21, std::string(60, ' '));
  }
  const double moduleMm = byPitch ? moduleOfDiametralPitch(given) : given;
  const GearBlank g = gearBlank(teeth, moduleMm, byPitch ? CutterSet::DiametralPitch : CutterSet::Module);
  at(s, 11, 6, console::tr("Diametro esterno del pezzo  :") + length(g.outsideDiameter, byPitch));
  at(s, 12, 6, console::tr("Diametro primitivo          :") + length(g.pitchDiameter, byPitch));
  at(s, 13, 6, console::tr("Profondità di taglio        :") + length(g.wholeDepth, byPitch));
  char text[96];
  // The cutter in the numbering of the set the gear is given in.
  if (g.cutter == 0)
    std::snprintf(text, sizeof text,
                  console::tr("Fresa                       :  nessuna della serie di 8 (sotto 12 denti)"));
  else if (g.cutterLast == 0)
    std::snprintf(text, sizeof text,
                  byPitch ? console::tr("Fresa                       :  N° %d di 8, Brown & Sharpe (%d denti e più)")
                          : console::tr("Fresa                       :  N° %d di 8, modulare (%d denti e più)"),
                  g.cutter, g.cutterFirst);
  else
    std::snprintf(text, sizeof text,
                  byPitch ? console::tr("Fresa                       :  N° %d di 8, Brown & Sharpe (da %d a %d denti)")
                          : console::tr("Fresa                       :  N° %d di 8, modulare (da %d a %d denti)"),
                  g.cutter, g.cutterFirst, g.cutterLast);
  at(s, 14, 6, text);

  // The run divides the blank: the teeth at the pitch circle, the tool the
  // width of a tooth space there.
  j.objectDiameter = static_cast<float>(g.outsideDiameter);
  j.toolDiameter = static_cast<float>(g.spaceWidth);
  j.centreDistance = static_cast<float>(g.pitchDiameter / 2);
  setDivisionCount(j, static_cast<float>(teeth), s.scale);
  if (!wholeStepsPerDivision(s.scale, j.divisionCount)) {
    s.console.beep();
    std::snprintf(text, sizeof text,
                  console::tr(" ATTENZIONE : %d denti non sono un numero intero di passi del motore"), teeth);
    at(s, 16, 1, text);
    std::snprintf(
        text, sizeof text, console::tr(" (%d passi al giro); errore massimo con il passo più vicino : %s gradi"),
        static_cast<int>(s.scale.stepsPerTurn),
        console::roundedNumber(
            RunPlan::equal(DivisionMode::Nearest, s.scale.stepsPerTurn, j.divisionCount).largestError(s.scale), 4)
            .c_str());
    at(s, 17, 1, text);
    at(s, 18, 21, "PROSEGUIRE CON IL PASSO PIU' VICINO (S / N) ? ");
    if (s.keys.waitChoice({"S", "N"}) == "N") return Screen(gearBlankInput);
    s.jobMode = DivisionMode::Nearest;
  } else {
    s.jobMode = DivisionMode::Whole;
  }
  at(s, 20, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
  j.clockwise = s.keys.waitChoiceShown({"O", "A"}) == "O";
  at(s, 23, 1, std::string(80, ' '));  // the question's own key line follows
  return modifyQuestion(s, 21, Screen(gearBlankInput), Screen(automaticRun));
}

std::span<const ScreenSpec> gearScreens() {
  static constexpr TrapPolicy kWithHelp = kTraps.allOff().on(TrapKey::F1, gearHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"gear blank", gearBlankInput, kWithHelp},
      {"gear help", gearHelp, kWithHelp},
  };
  return kScreens;
}

}  // namespace talverno
