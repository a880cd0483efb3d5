// SPDX-License-Identifier: GPL-2.0-or-later
// The axis count, the tooth counts, the composition table and the ratio
// confirmation of a gear or belt train.
#include <cmath>
#include <new>
#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"
#include "screens/reducer/ReducerScreens.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::EntryForm;
using console::TrapKey;

namespace {

// A gear or belt train is entered here wheel by wheel and turned into the ratio that the
// configuration keeps. axisCountScreen sizes the train, toothCountEntry asks the counts in order,
// and compositionTable shows them, computes the ratio and asks for approval. All three work on
// s.train, where enteredCounts tells how far the entry has come. slotOf ties each position in that
// order to an axis and a wheel, so that asking, showing again and storing agree.
const char* kMotorPrompt = console::N_("        N° denti della ruota Motrice ");
const char* kDrivenPrompt = console::N_("        N° denti della ruota Condotta ");
const char* kDrivingPrompt = console::N_("        N° denti della ruota Conduttrice ");
const char* kOutputPrompt = console::N_("        N° denti dell'ultima ruota Condotta ");

// The composition row: a blank, the label in 28 columns, the count in 3, the axis in 2.
const char* kCompositionRow = " \\                          \\           ###                     ##   ";
// N_ only marks these labels for the catalogue; compositionRow translates them when it writes the
// row.
const char* kMotorLabel = console::N_("             Motrice     ");
const char* kDrivenLabel = console::N_("           Condotta");
const char* kDrivingLabel = console::N_("           Conduttrice");
const char* kOutputLabel = console::N_("     Ruota condotta--> Out");

// One count of the train, in the order the entry asks for them.
struct CountSlot {
  // Axes count from 1, the motor's; the output wheel sits on the last one.
  int axis;
  enum class Wheel { Motor, Driven, Driving, Output } wheel;
};

// The order is the motor wheel, a driven and a driving wheel for each axis between, then the
// output wheel. With 4 axes and 6 counts, k = 1 and 2 give axis 2, k = 3 and 4 give axis 3, and k
// = 5 is the output.
CountSlot slotOf(const GearTrain& t, int k) {
  if (k == 0) return {1, CountSlot::Wheel::Motor};
  // Tested before the general formula, which would take k = 5 of that train for a driven wheel on
  // axis 4, past the end of lists that hold only axes 2 and 3.
  if (k == t.countsNeeded() - 1) return {t.axisCount, CountSlot::Wheel::Output};
  return {2 + (k - 1) / 2, (k - 1) % 2 == 0 ? CountSlot::Wheel::Driven : CountSlot::Wheel::Driving};
}

// The lists start at axis 2, so axis 2 is index 0. Only for driven and driving slots: the motor's
// axis 1 would give an index below zero.
float& intermediate(GearTrain& t, const CountSlot& c) {
  auto i = static_cast<std::size_t>(c.axis - 2);
  return c.wheel == CountSlot::Wheel::Driven ? t.drivenTeeth[i] : t.drivingTeeth[i];
}

// The lines written before a count's prompt.
void linesBefore(Session& s, const CountSlot& c) {
  const GearTrain& t = s.train;
  switch (c.wheel) {
    case CountSlot::Wheel::Motor:
      writeLine(s, "     Asse n° 1");
      break;
    case CountSlot::Wheel::Driven:
      writeLine(s);
      // Both branches write the axis number, but with three axes it can only be 2 and is part of
      // the text.
      if (t.axisCount == 3)
        writeLine(s, "     Asse n° 2");
      else
        writeLine(s, console::tr("     Asse n° ") + console::utf8FromCp437(console::screenNumber(c.axis)));
      break;
    // The driving wheel shares its axis with the driven wheel asked just before, so it needs no
    // heading of its own.
    case CountSlot::Wheel::Driving:
      break;
    case CountSlot::Wheel::Output:
      writeLine(s);
      // The heading is translated before the number is joined to it, because the catalogue holds
      // the words without a number.
      writeLine(
          s, std::string(console::tr(t.axisCount <= 3 ? console::N_("      Asse n° ") : console::N_("     Asse n° "))) +
                 console::utf8FromCp437(console::screenNumber(static_cast<int>(t.axisCount))));
      break;
  }
}

const char* promptOf(const CountSlot& c) {
  switch (c.wheel) {
    case CountSlot::Wheel::Motor:
      return console::tr(kMotorPrompt);
    case CountSlot::Wheel::Driven:
      return console::tr(kDrivenPrompt);
    case CountSlot::Wheel::Driving:
      return console::tr(kDrivingPrompt);
    case CountSlot::Wheel::Output:
      return console::tr(kOutputPrompt);
  }
  // Each enumerator returns above; this satisfies the compiler for a value outside them.
  return "";
}

double valueOf(const GearTrain& t, const CountSlot& c) {
  if (c.wheel == CountSlot::Wheel::Motor) return t.motorTeeth;
  if (c.wheel == CountSlot::Wheel::Output) return t.outputTeeth;
  auto i = static_cast<std::size_t>(c.axis - 2);
  return c.wheel == CountSlot::Wheel::Driven ? t.drivenTeeth[i] : t.drivingTeeth[i];
}

// Asks one count until it is 1 or more.
void askCount(Session& s, const CountSlot& c) {
  GearTrain& t = s.train;
  // promptOf has translated the text already, so it is only converted here.
  const std::string prompt = console::cp437(promptOf(c));
  // Fractions are taken only for the wheels between, and only from four axes up; the motor and
  // output wheels are whole in all trains.
  const bool fractional =
      t.axisCount >= 4 && (c.wheel == CountSlot::Wheel::Driven || c.wheel == CountSlot::Wheel::Driving);
  while (true) {
    const double v = fractional ? static_cast<double>(s.keys.inputSingle(prompt, EntryForm::QuestionMark))
                                : static_cast<double>(s.keys.inputInteger(prompt, EntryForm::QuestionMark));
    // Zero, negative counts and fractions below 1 are refused with a beep and asked again. A count
    // such as 20.5 passes where fractions are taken.
    if (v >= 1) {
      if (c.wheel == CountSlot::Wheel::Motor)
        t.motorTeeth = static_cast<std::int16_t>(v);
      else if (c.wheel == CountSlot::Wheel::Output)
        t.outputTeeth = static_cast<std::int16_t>(v);
      else
        intermediate(t, c) = static_cast<float>(v);
      return;
    }
    s.console.beep();
  }
}

void compositionRow(Session& s, const char* label, double count, int axis) {
  s.text().writeFormatted(kCompositionRow, {console::trCp437(label), count, static_cast<double>(axis)});
}

}  // namespace

Screen axisCountScreen(Session& s) {
  GearTrain& t = s.train;
  // The old train and its ratio go before the question, so coming back by Esc from the table, or
  // by S after a refused count, starts afresh.
  t.clear();
  s.config.ratio = 0;
  s.text().setWindow();
  s.text().setRows(25);
  s.text().clear();
  reducerTitle(s);
  s.text().moveTo(10, 20);
  const std::int16_t axes = s.keys.inputInteger(console::trCp437("Quanti assi ha il riduttore ? "), EntryForm::Plain);
  // A reduction needs at least two axes. Two give empty lists, as there is no axis between motor
  // and output; five give three places in each list.
  if (axes >= 2) {  // at most 32767 axes: the two lists are small
    t.drivenTeeth.assign(static_cast<std::size_t>(axes - 2), 0.0f);
    t.drivingTeeth.assign(static_cast<std::size_t>(axes - 2), 0.0f);
    t.axisCount = axes;
    return Screen(toothCountEntry);
  }
  s.console.beep();
  at(s, 8, 19, "ATTENZIONE NON E'POSSIBILE NESSUNA RIDUZIONE ");
  // The blanks on both sides overwrite the axis question left on this row. They are added after
  // the translation, since they are no part of the catalogue's text.
  at(s, 10, 1, std::string(31, ' ') + console::tr("RIFARE (S / N) ?") + std::string(18, ' '));
  return s.keys.waitChoice({"S", "N"}) == "S" ? Screen(axisCountScreen) : Screen(ratioQuestion);
}

// Can be entered again halfway: it writes the counts already given, then goes on from
// enteredCounts.
Screen toothCountEntry(Session& s) {
  GearTrain& t = s.train;
  s.text().setWindow();
  s.text().setRows(t.tableRows());
  s.text().clear();
  reducerTitle(s);
  s.text().moveTo(3, 1);
  // Counts given before a help are shown again as they were typed.
  for (int k = 0; k < t.enteredCounts; ++k) {
    const CountSlot c = slotOf(t, k);
    linesBefore(s, c);
    // The question mark is added by hand to look like the live entry, which shows its own.
    write(s, std::string(promptOf(c)) + "? ");
    s.text().writeLine(console::numberText(valueOf(t, c), console::Precision::Single));
  }
  while (t.enteredCounts < t.countsNeeded()) {
    const CountSlot c = slotOf(t, t.enteredCounts);
    linesBefore(s, c);
    askCount(s, c);
    // Counted only once askCount has stored a value. If a trap interrupts the question, the same
    // wheel is asked again and the earlier ones are kept.
    ++t.enteredCounts;
  }
  s.text().clear();
  return Screen(compositionTable);
}

// Draws the table in fixed rows for up to three axes and in a scrolling window for longer trains,
// then sets the ratio and asks for approval.
Screen compositionTable(Session& s) {
  const GearTrain& t = s.train;
  const int rows = t.tableRows();
  s.text().setWindow();
  s.text().setRows(rows);
  s.text().clear();
  reducerTitle(s);
  at(s, 4, 1,
     std::string(15, '_') + console::tr("COMPOSIZIONE RIDUTTORE AD INGRANAGGI O A CINGHIA") + std::string(17, '_'));
  at(s, 6, 1, "          Tipo di ruota                 N° Denti               Asse n° ");
  at(s, 7, 1, "      _____________________            __________            __________  ");
  if (t.axisCount <= 3) {
    s.text().moveTo(9, 1);
    compositionRow(s, kMotorLabel, t.motorTeeth, 1);
    writeLine(s);
    if (t.axisCount == 3) {
      compositionRow(s, kDrivenLabel, t.drivenTeeth[0], 2);
      compositionRow(s, kDrivingLabel, t.drivingTeeth[0], 2);
      writeLine(s);
    }
    compositionRow(s, kOutputLabel, t.outputTeeth, t.axisCount);
  } else {
    // The window stops one row above the ratio line, so a long train scrolls between the column
    // titles and the texts at the bottom. With 43 rows it spans 8 to 35, and the ratio is on 36.
    s.text().setWindow(8, rows - 8);
    writeLine(s);
    compositionRow(s, kMotorLabel, t.motorTeeth, 1);
    // The axes between run from 2 to axisCount - 1, and i - 2 is their place in the lists.
    for (int i = 2; i <= t.axisCount - 1; ++i) {
      writeLine(s);
      compositionRow(s, kDrivenLabel, t.drivenTeeth[static_cast<std::size_t>(i - 2)], i);
      compositionRow(s, kDrivingLabel, t.drivingTeeth[static_cast<std::size_t>(i - 2)], i);
      writeLine(s);
    }
    compositionRow(s, kOutputLabel, t.outputTeeth, t.axisCount);
    // The full window is needed again for the ratio, the question and the key row, which lie below
    // the table's window.
    s.text().setWindow();
  }

  const double trainRatio = computeTrainRatio(t).trainRatio;
  // A value below -1 stands for a multiplication: -4 is shown as 1 to 4 and stored as 1 / 4 =
  // 0.25. From 1 up it is a reduction and is stored as it is, so 3 stays 3. Values between leave
  // the stored ratio unchanged.
  if (trainRatio < -1) {
    const double m = std::fabs(trainRatio);
    at(s, rows - 7, 18, "Il rapporto di moltiplicazione totale è di");
    s.text().write(console::screenNumber(1.0) + console::tr("a") + console::screenNumber(m));
    s.config.ratio = 1 / m;
  } else if (trainRatio >= 1) {
    at(s, rows - 7, 18, "Il rapporto di riduzione totale è di");
    s.text().write(console::screenNumber(trainRatio) + console::tr("a 1"));
    s.config.ratio = trainRatio;
  }
  at(s, rows - 2, 1, "    F1 = HELP                 ESC = Riseleziona                 F10 = EXIT ");
  at(s, rows - 5, 27, "Accetti i parametri ? (S / N)");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
  // F1 belongs to the table's question only, so it goes off before any of the next screens is
  // chosen.
  s.applyTraps(kTraps.off(TrapKey::F1));
  if (key == console::keys::kEsc) return Screen(axisCountScreen);
  // The ratio is already in s.config, so accepting only has to go on to the save question; N leads
  // to ratioQuestion instead.
  if (key == "S") return Screen(saveQuestion);
  return Screen(ratioQuestion);
}

}  // namespace talverno
