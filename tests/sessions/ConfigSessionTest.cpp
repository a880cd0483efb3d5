// SPDX-License-Identifier: GPL-2.0-or-later
// Saving and loading configurations, and the first run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// Reads in binary so that CRLF line ends reach the comparisons unchanged. A file that cannot be
// opened gives an empty string and no error, so a save that never happened shows up as a mismatch
// with the expected text.
std::string fileText(const std::filesystem::path& p) {
  std::stringstream ss;
  ss << std::ifstream(p, std::ios::binary).rdbuf();
  return ss.str();
}

TEST(ConfigSession, TheFirstRunCreatesProvaAndLoadsIt) {
  Session s;
  // Nothing is put in the work directory beforehand, so the prova.tav in the listing was made by
  // the program itself. S answers "Sei sicuro ?" and x leaves the summary.
  s.run("N <snap listing> prova <Enter> <snap sure> S <snap summary> x <snap pos>");
  EXPECT_EQ(fileText(s.home() / "prova.tav"),
            tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  EXPECT_EQ(s.text("listing", 3, 1, static_cast<int>(s.home().string().size())), s.home().string());
  // The name is padded to eight columns before the extension: "prova" has five letters and gets
  // three blanks. With a single file on row 4, the free space is printed on row 5.
  EXPECT_AT(s, "listing", 4, 1, "prova   .tav      ");
  EXPECT_AT(s, "listing", 5, 1, " ");
  EXPECT_NE(s.row("listing", 5).find(" Bytes free"), std::string::npos);
  EXPECT_AT(s, "sure", 17, 3, "    Nome del file di configurazione (senza estensione .tav) ? prova");
  EXPECT_AT(s, "sure", 18, 35, " Sei sicuro ?");
  EXPECT_AT(s, "summary", 3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
  EXPECT_AT(s, "summary", 7, 20, "Il file di configurazione è ------ prova.tav");
  EXPECT_AT(s, "summary", 9, 20, "Il tipo di motore è --------------  BIPOLARE ");
  EXPECT_AT(s, "summary", 10, 20, "con N° -----  48  ----- passi per giro");
  EXPECT_AT(s, "summary", 11, 20, "e movimento del motore a -----   passo intero");
  EXPECT_AT(s, "summary", 12, 20, "Timing in secondi pari a -----    .03125 ");
  EXPECT_AT(s, "summary", 14, 22, "Il rapporto di riduzione è di 1 a 1");
  EXPECT_AT(s, "summary", 21, 24, "<  Premi un tasto per continuare  >");
}

TEST(ConfigSession, ACalibrationSavedUnderANewNameLoadsBack) {
  Session s;
  // Each + adds one step to the default 200, which gives the 202 expected in the file. The reducer
  // was not set up, so the save passes through a warning, and S there accepts a ratio of 1.
  s.run("S 2 + + T S S <snap warning> S <snap listing> mio <Enter> <snap confirm> S <snap saved>");
  EXPECT_AT(s, "warning", 9, 15, "ATTENZIONE ! NON E' STATO CONFIGURATO IL RIDUTTORE");
  EXPECT_AT(s, "confirm", 12, 1, "     Digita il nome del file di configurazione (max 8 caratteri) ? mio");
  EXPECT_AT(s, "saved", 12, 12, "Dati salvati nel file di configurazione di nome mio.tav");
  EXPECT_AT(s, "confirm", 23, 1, "  ESC = Riconfigura       S = ");
  EXPECT_EQ(fileText(s.home() / "mio.tav"),
            tavFile("mio.tav", " BIPOLARE ", 202, "passo intero", 0.03125, "riduzione ", 1));
  Session again;
  // The text read back from disk is handed to a second session, so the summary below cannot come
  // from values still held by the program that saved it.
  again.putFile("mio.tav", fileText(s.home() / "mio.tav"));
  again.run("N MIO <Enter> S <snap summary>");  // the old system ignored case
  EXPECT_AT(again, "summary", 10, 20, "con N° -----  202  ----- passi per giro");
}

// A motor that never had a test revolution gets the calibration's starting
// delay, says so, saves a file that loads again and moves at that delay.
TEST(ConfigSession, AnUntriedMotorSavesAndMovesAtTheCalibrationsStartingDelay) {
  struct Case {
    const char* name;
    const char* toSave;  // from the intro to the default warning
    const char* firstWarning;
    const char* motorLabel;  // none when the menu's last key was the reducer's and no test revolution ran
  } cases[] = {
      {"reducer only", "S 3 S 2.5 <Enter> S S", " ATTENZIONE ! NON E' STATO CONFIGURATO IL MOTORE", " BIPOLARE "},
      {"calibration left at once", "S 2 <Esc> 3 S 2.5 <Enter> S S", " ATTENZIONE ! NON E' STATO PROVATO IL MOTORE", ""},
  };
  // Both cases end with the same count, delay and ratio in the file. They differ in the first
  // warning and in the motor label: one never opens the calibration, the other opens it and leaves
  // with Esc before any test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // The first S accepts the default delay, "r <Enter> S" names the file and confirms, and x goes
    // on to the positioning screen, where each Up makes one step.
    s.run(std::string(c.toSave) + " <snap warning> S r <Enter> S x <Up> <Up>");
    EXPECT_AT(s, "warning", 8, 16, c.firstWarning);
    EXPECT_AT(s, "warning", 12, 18, "      (Ritardo tra i passi .03125 secondi)      ");
    EXPECT_EQ(fileText(s.home() / "r.tav"),
              tavFile("r.tav", c.motorLabel, 200, "passo intero", 0.03125, "riduzione ", 2.5));
    std::string why;
    // The clock is high for half of a step, 0.03125 / 2 = 0.015625 seconds, so this ties the
    // actual movement to the delay that the warning announced.
    EXPECT_TRUE(pulsesLast(s.log(), 0.03125 / 2, 1e-5, why)) << why;
    EXPECT_EQ(s.count("port 9"), 2);  // two counter-clockwise steps
    // The reload matters most for the second case, whose motor label is empty: a file with that
    // blank field must still count as readable.
    Session again;
    again.putFile("r.tav", fileText(s.home() / "r.tav"));
    again.run("N r <Enter> S <snap loaded>");
    EXPECT_AT(again, "loaded", 3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
  }
}

TEST(ConfigSession, RefusesNamesOfTheWrongLengthOrThatLeaveTheDirectory) {
  Session s;
  // Four entries, four beeps: nine letters where eight is the maximum, an empty name, and two
  // names with a slash. The listing must still be on screen afterwards.
  s.run("N abcdefghi <Enter> <Enter> ../x <Enter> a/b <Enter> <snap listing>");
  EXPECT_EQ(s.count("beep"), 4);
  EXPECT_AT(s, "listing", 1, 12, "FILE DI CONFIGURAZIONE PR");
  // With its extension added, "../x" would land beside the work directory, so that is where a
  // stray file is looked for.
  EXPECT_FALSE(std::filesystem::exists(s.home().parent_path() / "x.tav"));
}

TEST(ConfigSession, AHalfStepFileShowsItsCountAndRunsDoubled) {
  Session s;
  s.putFile("half.tav", tavFile("half.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 1));
  s.run("N half <Enter> S <snap summary> x <Up> <snap pos>");
  // The summary shows the count as stored. The doubling applies to movement, where one step is 360
  // / 400 = 0.90 degrees.
  EXPECT_AT(s, "summary", 10, 20, "con N° -----  200  ----- passi per giro");
  EXPECT_AT(s, "pos", 1, 25, " Funzionamento a mezzo passo ");
  EXPECT_AT(s, "pos", 2, 11, "  0.90");  // 400 steps a turn
  EXPECT_EQ(s.count("port 5"), 1);       // counter-clockwise half step: 13 then 5
}

// A step-mode label of neither kind is shown as the file has it, and is
// full step on every load, also after a half-step file was loaded.
TEST(ConfigSession, AnUnknownStepModeLabelIsShownAsReadAndIsFullStep) {
  Session s;
  s.putFile("half.tav", tavFile("half.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 1));
  s.putFile("upper.tav", tavFile("upper.tav", " BIPOLARE ", 200, "MEZZO PASSO", 0.03125, "riduzione ", 1));
  // The same file is loaded before and after a half-step one, so a mode left over from the middle
  // load would show as 0.90 instead of 1.80 in the last snapshot. Two Esc presses lead from the
  // positioning screen back to the question that N answers.
  s.run(
      "N upper <Enter> S <snap fresh> x <Up> <snap freshPos> <Esc> <Esc> N half <Enter> S x <Esc> <Esc> "
      "N upper <Enter> S <snap after> x <Up> <snap afterPos>");
  for (const char* summary : {"fresh", "after"}) {
    EXPECT_AT(s, summary, 11, 20, "e movimento del motore a -----   MEZZO PASSO") << summary;
    EXPECT_AT(s, summary, 10, 20, "con N° -----  200  ----- passi per giro") << summary;
  }
  for (const char* pos : {"freshPos", "afterPos"}) {
    EXPECT_AT(s, pos, 2, 11, "  1.80") << pos;  // 200 full steps a turn
    EXPECT_EQ(s.row(pos, 1).find("mezzo passo"), std::string::npos) << pos;
  }
}

TEST(ConfigSession, TheStoredNameAndAMultiplicationRatioAreShown) {
  Session s;
  // The name stored inside differs from the file's own name, and the summary must show the stored
  // one. A ratio of 0.5 is shown as a multiplication of 1 to 1 / 0.5 = 2.
  s.putFile("uno.tav", tavFile("altro.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "moltiplicazione ", 0.5));
  s.run("N uno <Enter> S <snap summary>");
  EXPECT_AT(s, "summary", 7, 55, "altro.tav");
  EXPECT_AT(s, "summary", 14, 22, "Il rapporto di moltiplicazione è di 1 a 2 ");
}

TEST(ConfigSession, BrokenFilesShowTheErrorScreen) {
  Session s;
  // This file is complete and fails on its value alone, a ratio of 0. The next one has good values
  // but stops after 200 characters, so it fails on its length.
  s.putFile("zero.tav", tavFile("zero.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 0));
  s.putFile("short.tav",
            tavFile("short.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1).substr(0, 200));
  // After each error screen x returns to the listing, so a bad file does not end the run and
  // another name can be typed.
  s.run("N zero <Enter> S <snap e1> x short <Enter> S <snap e2> x <snap listing>");
  EXPECT_AT(s, "e1", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE");
  EXPECT_AT(s, "e2", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE");
  EXPECT_AT(s, "listing", 1, 12, "FILE DI CONFIGURAZIONE PR");
}

TEST(ConfigSession, EscAtTheConfirmationRestartsTheProgram) {
  Session s;
  s.run("N prova <Enter> <Esc> <snap intro>");
  EXPECT_AT(s, "intro", 19, 21, "Vuoi configurare il sistema (S / N) ?");
  // The restart is not immediate: at least one second of logged time passes between Esc and the
  // intro.
  EXPECT_GE(s.timeOf("snap intro") - s.timeOf("key Esc"), 1.0);
}

TEST(ConfigSession, AnEmptyWorkDirectoryListsNothingAndCreatesNothing) {
  Session s;
  // Making the directory beforehand is what stops this from being a first run. An existing
  // directory is left as it is, even when it holds no configuration.
  std::filesystem::create_directories(s.home());
  s.run("N <snap listing>");
  EXPECT_FALSE(std::filesystem::exists(s.home() / "prova.tav"));
  // With no file to list, the free space moves up to row 4, one row higher than in the first-run
  // test.
  EXPECT_NE(s.row("listing", 4).find("Bytes free"), std::string::npos);
}

TEST(ConfigSession, ASaveThatFailsShowsTheErrorScreenAndKeepsTheOldFile) {
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  // A directory stands where blocked.tav would go: the rename over it fails.
  std::filesystem::create_directories(s.home() / "blocked.tav" / "keep");
  // A failed save ends on the same error screen as a failed load, and x then leads to the listing.
  s.run("S 2 T S S S blocked <Enter> S <snap error> x <snap listing>");
  EXPECT_AT(s, "error", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE");
  EXPECT_AT(s, "listing", 1, 12, "FILE DI CONFIGURAZIONE PRESENTI");
  EXPECT_TRUE(std::filesystem::is_directory(s.home() / "blocked.tav" / "keep"));
  EXPECT_EQ(fileText(s.home() / "prova.tav"),
            tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  std::size_t entries = 0;
  // The iterator does not descend into blocked.tav, so a leftover temporary file next to the two
  // expected entries would raise the count to 3.
  for (const auto& e : std::filesystem::directory_iterator(s.home())) entries += e.path().filename() != "keep";
  EXPECT_EQ(entries, 2u);  // prova.tav and blocked.tav: no temporary file left behind
}

TEST(ConfigSession, AFailedFirstRunExitsWith1) {
  // A plain file where a parent of the work directory should be.
  Session s;
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // program starts. No directory can be created beneath a plain file.
  std::ofstream(s.dir() / "blocker") << "a file";
  s.useHome(s.dir() / "blocker" / "talverno");
  EXPECT_EQ(s.run(""), 1);
  EXPECT_NE(s.stderrText().find("cannot set up the work directory"), std::string::npos);
  EXPECT_EQ(s.stderrText().find("half-made"), std::string::npos) << "no folder was made:\n" << s.stderrText();
  EXPECT_EQ(s.log().back().event, "exit 1");
}

// From the positioning screen: the reducer set up again with a known ratio,
// saved as `name`, on to the positioning screen.
std::string reducerSavedAgain(const std::string& ratio, const std::string& name) {
  // Two S keys follow the ratio here, where a motor that was never set up needs a third to accept
  // the default warning. The trailing blank lets calls be joined into one key script.
  return "<Esc> 3 S " + ratio + " <Enter> S S " + name + " <Enter> S x ";
}

TEST(ConfigSession, AHalfStepConfigurationSavedAgainKeepsItsFullStepCount) {
  Session s;
  s.putFile("h.tav", tavFile("h.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 1));
  // Saving twice exposes a count that grows with each save: storing the doubled value would turn
  // 200 into 400 and then 800, while the file must still say 200.
  s.run("N h <Enter> S x " + reducerSavedAgain("2", "h") + reducerSavedAgain("2", "h") + "<Up> <snap up>");
  EXPECT_EQ(fileText(s.home() / "h.tav"), tavFile("h.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 2));
  // 400 half steps a motor turn, ratio 2: 800 steps a workpiece turn.
  EXPECT_AT(s, "up", 2, 1, "            0.45  0°27'00\"                                       1 ");
}

TEST(ConfigSession, FilesOfEveryEarlierSaveLoadAsBefore) {
  // Calibration saves (full and half step), the default motor, and a
  // half-step file whose count an earlier save had doubled.
  struct Case {
    double steps;
    const char* mode;
    double ratio;
    const char* stepAngle;  // one Up on the positioning screen
  } cases[] = {{200, "passo intero", 1, "  1.80"},
               {200, "mezzo passo", 1, "  0.90"},
               {400, "mezzo passo", 1, "  0.45"},
               {48, "passo intero", 0.5, " 15.00"}};
  // The expected angle is 360 / (steps x ratio), with the steps doubled in half-step mode. So 400
  // gives 360 / 800 = 0.45, and 48 with ratio 0.5 gives 360 / 24 = 15.00.
  for (const auto& c : cases) {
    Session s;
    s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", c.steps, c.mode, 0.03125,
                               c.ratio >= 1 ? "riduzione " : "moltiplicazione ", c.ratio));
    s.run("N m <Enter> S <snap summary> x <Up> <snap up>");
    // The count goes through int because std::to_string on a double would add six decimals.
    EXPECT_AT(s, "summary", 10, 20,
              "con N° -----  " + std::to_string(static_cast<int>(c.steps)) + "  ----- passi per giro")
        << c.steps;
    EXPECT_AT(s, "up", 2, 1, std::string("          ") + c.stepAngle) << c.steps << " " << c.mode;
  }
}

TEST(ConfigSession, ASaveReplacesAFileWhoseNameDiffersOnlyInCase) {
  Session s;
  s.putFile("PROVA.TAV", tavFile("PROVA.TAV", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  s.run("S 3 S 2 <Enter> S S S PROVA <Enter> S x");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.home())) names.push_back(e.path().filename().string());
  // Comparing the whole list proves both halves of the rule: the old spelling is kept, and no
  // second PROVA.tav appears beside it.
  EXPECT_EQ(names, std::vector<std::string>{"PROVA.TAV"});
  // The new ratio 2 in place of the old 1 shows that the contents were really replaced.
  EXPECT_NE(fileText(s.home() / "PROVA.TAV").find("\"riduzione \",2\r\n"), std::string::npos);
}

TEST(ConfigSession, ANameWithAQuoteIsRefused) {
  Session s;
  s.run("S 3 S 2 <Enter> S S S ab\"c <Enter> <snap again>");
  EXPECT_EQ(s.count("beep"), 1);
  EXPECT_AT(s, "again", 1, 1, "           FILE DI CONFIGURAZIONE PRESENTI NELLA DIRECTORY DI LAVORO");
  // A quote is legal in a Linux file name, so the refusal has to come from the program and not
  // from the file system.
  EXPECT_FALSE(std::filesystem::exists(s.home() / "ab\"c.tav"));
}

TEST(ConfigSession, AFirstRunThatFailsAfterMakingTheFolderIsTriedAgain) {
  // The shell prefix of the first run sets the file size limit to zero and ignores the signal that
  // would otherwise kill the program, so its writes return an error that it can handle.
  Session s;
  // Writing files fails (a full disk, as far as the program can tell).
  EXPECT_EQ(s.run("", "", "trap '' XFSZ; ulimit -f 0; "), 1);
  // The directory must be gone again. If it stayed, the next start would take it for an existing
  // setup and would not create prova.tav.
  EXPECT_FALSE(std::filesystem::exists(s.home()));
  // The same session runs again without the limit, and prova.tav loads, so the setup was repeated
  // in full.
  s.run("N prova <Enter> S <snap summary>");
  EXPECT_AT(s, "summary", 7, 20, "Il file di configurazione è ------ prova.tav");
}

}  // namespace
}  // namespace talverno::testing
