// SPDX-License-Identifier: GPL-2.0-or-later
// The input screen of a program of unequal angles: the program, chosen by
// name from programmi/ or typed, then the object, the tool and the
// distance, checked as an automatic division is.
#include <cstdio>
#include <string>
#include <vector>

#include "config/ProgramFiles.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/AngleText.hpp"
#include "division/GeometryChecks.hpp"
#include "division/RunPlan.hpp"
#include "screens/division/InputSteps.hpp"
#include "screens/division/WarningBox.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// Takes a program of unequal angles from its name or its typed line to a job ready to run.
// programInput leads: the program is read or typed, checked against one turn and the motor's
// steps, saved if wanted, and put in the session before the object, tool and distance are asked.
// stepsAccepted then settles the job mode, and the spacing check uses the session's plan, so that
// order matters. A refused step check or material warning starts the screen again from the name.
Screen programHelp(Session& s) {
  s.pager.show(helpPages("program", {25, 25}, HelpLayout::Placed));
  s.text().clear();
  return Screen(programInput);
}

// The stored programs' names on rows 5 and 6.
void listStoredPrograms(Session& s) {
  const std::vector<std::string> names = listPrograms(s.workDir);
  if (names.empty()) {
    at(s, 5, 1, " Nessun programma salvato nella cartella programmi");
    return;
  }
  std::string line = console::trCp437(" Programmi salvati :");
  int row = 5;
  for (const std::string& name : names) {
    // The line is in code page 437, one byte to a column, so its size is its width. A continuation
    // row starts with 20 blanks: six names of eight letters, each with its space, reach column 74,
    // and a seventh would need 83.
    if (line.size() + 1 + name.size() > 80) {
      s.text().moveTo(row, 1);
      s.text().write(line);
      // Names that do not fit on row 6 are left off the list; they can still be typed.
      if (++row > 6) return;
      line = std::string(20, ' ');
    }
    line += " " + name;
  }
  s.text().moveTo(row, 1);
  s.text().write(line);
}

// The name typed on row 8: "" for a program not to be saved.
std::string programName(Session& s) {
  while (true) {
    s.text().moveTo(8, 21);
    const std::string name = s.keys.inputText(console::trCp437("NOME DEL PROGRAMMA ? "), console::EntryForm::Plain, 8);
    // An empty name is an answer too: the caller then neither reads nor saves a program.
    if (name.empty() || acceptableName(name)) return name;
    s.console.beep();
    at(s, 8, 21, std::string(60, ' '));
  }
}

// The program's line on row 13 until it is one: increments that stay
// within a turn and points the motor can tell apart.
std::string programLine(Session& s, AngleProgram& program) {
  while (true) {
    s.text().moveTo(13, 1);
    // Rows 13 and 14 hold it; the messages stand below.
    const std::string prompt = console::trCp437(" INCREMENTI IN GRADI ? ");
    // The limit is what two rows hold after the prompt, less one cell. The Italian prompt takes 23
    // columns, which leaves 159 - 23 = 136 characters.
    const std::string line = s.keys.inputText(prompt, console::EntryForm::Plain, 2 * 80 - 1 - prompt.size());
    // Clears the typed line and the message of the try before; a new message is written only after
    // this.
    blankRows(s, 13, 16);
    // Parsed anew on each try, so on return the caller's program is the one of the line returned.
    program = parseAngleProgram(line);
    std::string why;
    // The first test that applies gives the message, and an empty reason means the line is
    // accepted. The total may be exactly one turn, but the increments must be fewer than the
    // steps: with 48 steps in a turn, 47 pass and 48 are refused.
    if (program.pastTurnDegrees > 0)
      why = console::tr(" Il totale degli incrementi supera 360 gradi :") +
            console::screenNumber(program.pastTurnDegrees);
    else if (program.increments.empty())
      why = program.badItem.empty() ? console::tr(" Nessun incremento")
                                    : console::tr(" Non è un incremento : ") + console::utf8FromCp437(program.badItem);
    else if (programTotal(program.increments) > kAngleUnitsPerTurn)
      why = console::tr(" Il totale degli incrementi supera 360 gradi :") +
            console::screenNumber(degreesOf(programTotal(program.increments)));
    else if (program.increments.size() >= static_cast<std::size_t>(s.scale.stepsPerTurn))
      why = console::tr(" Troppi punti per i passi del motore in un giro :") +
            console::screenNumber(static_cast<double>(s.scale.stepsPerTurn));
    if (why.empty()) return line;
    s.console.beep();
    at(s, 15, 1, why.substr(0, 80));
  }
}

// The summary of the program on rows 5 and 6, over the name and the line.
void programSummary(Session& s, const std::string& line, const RunPlan& plan, std::int64_t total) {
  blankRows(s, 5, 22);
  std::string shown = console::utf8FromCp437(line);
  // The Italian label takes 13 columns, so 66 characters end at column 79. A longer line keeps 63
  // and gets three dots, the same width. It is cut before the change to UTF-8, where a character
  // may take several bytes.
  if (line.size() > 66) shown = console::utf8FromCp437(line.substr(0, 63)) + "...";
  at(s, 5, 1, console::tr(" Programma : ") + shown);
  char text[96];
  std::snprintf(text, sizeof text, console::tr(" Punti : %d    Totale : %s"), plan.points(),
                dmsText(degreesOf(total)).c_str());
  std::string summary = text;
  // A program of 300 degrees shows the 60 left over; one that fills the turn has no rest to show.
  if (total < kAngleUnitsPerTurn)
    summary += console::tr("    il resto del giro : ") + dmsText(360.0 - degreesOf(total));
  at(s, 6, 1, summary);
}

// The whole-step check: true to go on (in whole steps, or by the nearest
// step as chosen), false to change the program.
bool stepsAccepted(Session& s, const std::vector<std::int64_t>& increments) {
  // Whole steps are used wherever they fit, whatever the session's division mode is.
  if (programWholeSteps(increments, s.scale.stepsPerTurn)) {
    s.jobMode = DivisionMode::Whole;
    return true;
  }
  const RunPlan nearest = RunPlan::program(DivisionMode::Nearest, s.scale.stepsPerTurn, increments);
  s.console.beep();
  // Points that round to one step cannot be told apart, so no choice is offered. With 200 steps in
  // a turn a step is 1.8 degrees, and points at 0 and 0.5 degrees would both fall on step 0.
  if (!pointsOnDistinctSteps(nearest)) {
    drawWarningBox(s, 13, 21,
                   {{14, 36, console::N_("ATTENZIONE !!!")},
                    {16, 12, console::N_("Due punti del programma cadono sullo stesso passo del motore.")},
                    {18, 16, console::N_("Per continuare si deve cambiare il programma")},
                    {20, 25, console::N_("< Premere un tasto per continuare >")}});
    s.keys.waitAnyKey();
    return false;
  }
  const std::string degrees = console::roundedNumber(nearest.largestError(s.scale), 4);
  drawWarningBox(s, 13, 21,
                 {{14, 36, console::N_("ATTENZIONE !!!")},
                  {15, 9, console::N_("Gli angoli del programma non cadono tutti su passi interi del motore.")},
                  {17, 12, console::trf("Errore massimo con il passo più vicino: %s gradi", degrees.c_str())},
                  {18, 10, console::N_("Un tasto prosegue con il passo più vicino, ESC cambia il programma")},
                  {20, 25, console::N_("< Premere un tasto per continuare >")}});
  const std::string key = s.keys.waitKey();
  blankRows(s, 13, 21);
  if (key == console::keys::kEsc) return false;
  // Only this job changes to the nearest step; the session's own division mode is not touched.
  s.jobMode = DivisionMode::Nearest;
  return true;
}

}  // namespace

Screen programInput(Session& s) {
  DivisionJob& j = s.job;
  startInputScreen(s, "PROGRAMMA DI ANGOLI DIVERSI");
  at(s, 23, 1, " F1 = HELP        Nome vuoto = programma da non salvare        F10 = EXIT");
  listStoredPrograms(s);
  const std::string name = programName(s);
  std::optional<std::string> stored;
  std::string unread;
  if (!name.empty()) stored = readProgram(s.workDir, name, unread);
  if (!unread.empty()) {
    // Said, file and why; a program is typed instead.
    s.console.beep();
    at(s, 10, 1, console::tr(" Programma salvato non letto, scriverlo di nuovo :"));
    at(s, 11, 1, (" " + unread).substr(0, 79));
    s.keys.pause(3);
    at(s, 10, 1, std::string(80, ' '));
    at(s, 11, 1, std::string(80, ' '));
  }
  std::string line;
  AngleProgram program;
  if (stored) {
    at(s, 10, 1, console::tr(" Programma salvato : ") + console::utf8FromCp437(stored->substr(0, 58)));
    at(s, 11, 21, "USARE QUESTO PROGRAMMA (S / N) ? ");
    if (s.keys.waitChoice({"S", "N"}) == "S") {
      program = parseAngleProgram(*stored);
      // The same limits as for a typed line. They depend on the present steps per turn, so a
      // program saved with a finer drive can be refused here.
      const bool usable = !program.increments.empty() && programTotal(program.increments) <= kAngleUnitsPerTurn &&
                          program.increments.size() < static_cast<std::size_t>(s.scale.stepsPerTurn);
      if (usable)
        line = *stored;
      else {
        s.console.beep();
        at(s, 15, 1, " Il programma salvato non è utilizzabile: scriverlo di nuovo");
      }
    }
  }
  // Still empty when nothing was stored, when N was answered or when the stored program was
  // refused. programLine then also overwrites what was parsed from the stored text.
  if (line.empty()) line = programLine(s, program);
  // A program saved under the name is replaced only when the user says so,
  // as a configuration is; kept, the new one is run unsaved.
  bool replace = !name.empty() && (!stored || *stored != line);
  // A stored program used unchanged has already cleared the flag, so it is neither asked about nor
  // written again.
  if (replace && stored) {
    at(s, 16, 1, console::tr(" Sostituire il programma salvato con questo (S / N) ? "));
    replace = s.keys.waitChoiceShown({"S", "N"}) == "S";
    at(s, 16, 1, std::string(80, ' '));
    if (!replace) {
      at(s, 16, 1, console::tr(" Programma salvato conservato: questo vale per questo lavoro"));
      s.keys.pause(2);
      at(s, 16, 1, std::string(80, ' '));
    }
  }
  if (replace) {
    // A save that fails keeps the program in hand: it is run unsaved.
    if (const std::string why = saveProgram(s.workDir, name, line); !why.empty()) {
      s.console.beep();
      at(s, 16, 1, console::tr(" Programma non salvato (vale per questo lavoro) :"));
      at(s, 17, 1, (" " + why).substr(0, 79));
      // The row shows at most 79 bytes of the reason; the note keeps it whole.
      s.standardErrorNotes.push_back("talverno: the program " + console::utf8FromCp437(name) +
                                     " was not saved: " + why);
      s.keys.pause(3);
      at(s, 16, 1, std::string(80, ' '));
      at(s, 17, 1, std::string(80, ' '));
    } else {
      at(s, 16, 1, console::tr(" Programma salvato in programmi/") + console::utf8FromCp437(name) + ".txt");
      s.keys.pause(2);
    }
  }
  const std::int64_t total = programTotal(program.increments);
  s.programIncrements = program.increments;
  s.programText = line;
  // This plan serves the count of points and the summary. The mode for the run is settled later,
  // in stepsAccepted.
  RunPlan plan = RunPlan::program(DivisionMode::Whole, s.scale.stepsPerTurn, program.increments);
  j.divisionCount = static_cast<float>(plan.points());
  programSummary(s, line, plan, total);
  at(s, 23, 1, std::string(80, ' '));

  askObjectDiameter(s, 10);
  while (true) {  // from the tool diameter on, after an interference
    if (!askToolAndDistance(s, 11)) return Screen(programInput);
    // Inside the loop, so the nearest-step question comes back after each interference. It goes
    // before the next check because it sets the job mode.
    if (!stepsAccepted(s, program.increments)) return Screen(programInput);
    if (programPointsApart(j, s.runPlan())) break;
    // The program itself stays as it is here. To change the angles the user answers S to the last
    // question, which starts the screen again.
    interferenceWarning(s, "- allargare gli angoli del programma  -");
  }
  at(s, 17, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
  j.clockwise = s.keys.waitChoiceShown({"O", "A"}) == "O";
  return modifyQuestion(s, 20, Screen(programInput), Screen(automaticRun));
}

std::span<const ScreenSpec> programScreens() {
  // Static, because the span returned below refers to the table after the function has ended.
  static constexpr TrapPolicy kWithHelp = kTraps.allOff().on(TrapKey::F1, programHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"program inputs", programInput, kWithHelp},
      {"program help", programHelp, kWithHelp},
  };
  return kScreens;
}

}  // namespace talverno
