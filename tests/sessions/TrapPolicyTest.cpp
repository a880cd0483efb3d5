// SPDX-License-Identifier: GPL-2.0-or-later
// The trap policy of every screen, walked from the screen table itself: on
// each screen F1, F2, F5 and F10 do what its policy says (a key that is off
// acts as an ordinary key there), next to Esc and an ordinary key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/Key.hpp"
#include "devices/SimPort.hpp"
#include "screens/flow/ScreenTable.hpp"
#include "session/Session.hpp"
#include "support/FakeConsole.hpp"
#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

using console::TrapKey;

// How a screen is recognised on a snapshot: a text one of its rows holds.
using Marker = const char*;

struct Place {
  const char* screen;  // its name in the screen table
  Marker shows;
  // Keys that bring the program to the screen's first wait for a key;
  // nullptr for a screen that goes on to another without waiting.
  std::optional<std::string> reach = std::nullopt;
  Marker afterOther = nullptr;  // where an ordinary key (x) leads
  Marker afterEsc = nullptr;
  // Among the keys the screen keeps as they were, those found on along
  // `reach`, and where each leads.
  std::vector<std::pair<TrapKey, Marker>> keptOn = {};
  // A trapped key that is off here and that the screen reads itself.
  const char* ownKey = nullptr;
  Marker afterOwnKey = nullptr;
  // A line entry holds a trap until it ends: the keys that end it, after
  // each key tried, and an ordinary key that the entry ignores.
  const char* entryEnd = "";
  const char* other = "x";
};

constexpr Marker kIntro = "Vuoi configurare il sistema";
constexpr Marker kMenu = "Seleziona 1 - 3";
constexpr Marker kCalibration = "PROCEDURA PER LA TARATURA DEL MOTORE";
constexpr Marker kRatioQuestion = "Conosci il rapporto di riduzione";
constexpr Marker kReducerType = "Che tipo di riduttore utilizzi";
constexpr Marker kAxisCount = "Quanti assi ha il riduttore";
constexpr Marker kLoad = "FILE DI CONFIGURAZIONE PRESENTI";
constexpr Marker kPositioning = "Angolo al centro   ";
constexpr Marker kModeChoice = "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE";
constexpr Marker kBacklash = "MISURA DEL GIOCO DEL RIDUTTORE";
constexpr Marker kAutomaticRun = "N°Punto   X Coord";
constexpr Marker kManualRun = "X Coord         Y Coord";
constexpr Marker kEnd = "TERMINE PROGRAMMA !";
constexpr Marker kHelpPage2 = "Pagina 2/2";
constexpr Marker kRotation = "VELOCITA' IN GRADI AL MINUTO";
constexpr Marker kProgram = "NOME DEL PROGRAMMA";
constexpr Marker kGear = "MODULO O DIAMETRAL PITCH";

const std::string kLoaded = routes::toPositioning();
const std::string kAutomatic = routes::toAutomaticRun();
const std::string kManual = routes::toManualRun();
const char* const kTwoAxes = "S 3 N 1 2 <Enter> ";
constexpr Marker kClosing = "CONTROLLO NUMERICO COMPUTERIZZATO";
constexpr Marker kParallelAxesHelp = "RIDUTTORE AD ASSI PARALLELI";

const std::vector<Place>& places() {
  static const std::vector<Place> kPlaces = {
      {"start-up", kIntro},
      {"introduction", kIntro, "", kIntro, kIntro},
      {"configuration menu", kMenu, "S ", kMenu, kIntro},
      {"unipolar notice", "ATTENZIONE !", "S 1 ", kMenu, kMenu},
      {"save question", "Vuoi salvare i dati", "S 2 T S ", "Vuoi salvare i dati", "Vuoi salvare i dati"},
      {"configuration-aborted notice", "PROCEDURA DI CONFIGURAZIONE INTERROTTA", "S 2 T S N ", kMenu, kMenu},
      {"end screen", kEnd, kManual + "<F2> ", kEnd, kLoad},
      {"error screen",
       "FILE DI CONFIGURAZIONE E'INESISTENTE",
       "N nessuno <Enter> S ",
       kLoad,
       kLoad,
       {{TrapKey::F10, kClosing}}},
      {"closing title", kClosing},
      {"calibration help", "La taratura del motore risulta necessaria", "S 2 <F1> ", kHelpPage2, kHelpPage2},
      {"motor calibration with defaults", kCalibration},
      {"motor calibration", kCalibration, "S 2 ", kCalibration, kMenu},
      {"ratio question", kRatioQuestion, "S 3 ", kRatioQuestion, kMenu},
      {"reducer type", kReducerType, "S 3 N ", kReducerType, kRatioQuestion},
      // The key that cuts the notice short is read by the screen after it.
      {"epicyclic notice", "Lo devo ancora programmare", "S 3 N 2 ", kReducerType, kRatioQuestion},
      {"axis count",
       kAxisCount,
       "S 3 N 1 ",
       "NESSUNA RIDUZIONE",
       "NESSUNA RIDUZIONE",
       {},
       nullptr,
       nullptr,
       "<Enter>",
       "<Up>"},
      {"tooth counts",
       "N° denti della ruota Motrice",
       kTwoAxes,
       "N° denti della ruota Motrice",
       "N° denti della ruota Motrice",
       {{TrapKey::F1, kParallelAxesHelp}},
       nullptr,
       nullptr,
       "<Enter>",
       "<Up>"},
      {"composition table", "COMPOSIZIONE RIDUTTORE", std::string(kTwoAxes) + "10 <Enter> 20 <Enter> ",
       "COMPOSIZIONE RIDUTTORE", kAxisCount},
      {"ratio notes help", "NOTE SUL RAPPORTO DI RIDUZIONE", "S 3 <F1> ", kHelpPage2, kHelpPage2},
      {"parallel axes help", kParallelAxesHelp, "S 3 N <F1> ", kHelpPage2, kHelpPage2, {{TrapKey::F10, kClosing}}},
      {"load sequence", kLoad, "N ", kLoad, kLoad, {}, nullptr, nullptr, "<Enter>", "<Up>"},
      {"configuration summary", "IL FILE DI CONFIGURAZIONE E' STATO LETTO", "N prova <Enter> S ", kPositioning,
       kPositioning},
      {"save sequence", "NON E' STATO CONFIGURATO IL RIDUTTORE", "S 2 T S S ", "NON E' STATO CONFIGURATO IL RIDUTTORE",
       kMenu},
      {"positioning", kPositioning, kLoaded, kPositioning, kMenu},
      {"mode choice", kModeChoice, kLoaded + "<Space> ", kModeChoice, kPositioning},
      {"backlash measurement", kBacklash, kLoaded + "M ", kBacklash, kPositioning},
      {"backlash help", "GUIDA ALLA MISURA DEL GIOCO", kLoaded + "M <F1> ", kBacklash, kBacklash},
      {"positioning help", "GUIDA POSIZIONAMENTO DEL PEZZO", kLoaded + "<F1> ", kHelpPage2, kHelpPage2},
      {"angle help", "GUIDA AL TASTO G", kLoaded + "G <F1> <Enter> ", kPositioning, kPositioning},
      {"continuous rotation",
       kRotation,
       kLoaded + "<Space> R ",
       kRotation,
       kRotation,
       {},
       nullptr,
       nullptr,
       "<Enter>",
       "<Up>"},
      {"rotation help", "GUIDA ALLA ROTAZIONE CONTINUA", kLoaded + "<Space> R <F1> <Enter> ", kRotation, kRotation},
      {"program inputs", kProgram, kLoaded + "<Space> P ", kProgram, kProgram, {}, nullptr, nullptr, "<Enter>", "<Up>"},
      {"program help", "GUIDA AI PROGRAMMI DI ANGOLI DIVERSI", kLoaded + "<Space> P <F1> <Enter> ", kHelpPage2,
       kHelpPage2},
      // Reached only with a sensor set and steps lost on purpose: its keys are
      // tried by the sensor's session tests.
      {"lost steps", "ATTENZIONE ! PASSI PERSI"},
      {"gear blank", kGear, kLoaded + "<Space> I ", kGear, kGear},
      {"gear help", "GUIDA ALL'INGRANAGGIO", kLoaded + "<Space> I <F1> ", kGear, kGear},
      {"automatic inputs", "FUNZIONAMENTO AUTOMATICO", kLoaded + "<Space> A ", "FUNZIONAMENTO AUTOMATICO",
       "FUNZIONAMENTO AUTOMATICO"},
      {"manual inputs", "FUNZIONAMENTO MANUALE", kLoaded + "<Space> M ", "FUNZIONAMENTO MANUALE",
       "FUNZIONAMENTO MANUALE"},
      {"automatic run", kAutomaticRun, kAutomatic, kAutomaticRun, kMenu},
      {"completion", kEnd},
      {"automatic help", "GUIDA SUL FUNZIONAMENTO AUTOMATICO", kAutomatic + "<F1> ", kHelpPage2, kHelpPage2},
      {"manual run", kManualRun},
      {"manual run screen", kManualRun, kManual, kManualRun, kMenu, {}, "<F2>", kEnd},
      {"manual help", "GUIDA SUL FUNZIONAMENTO MANUALE", kManual + "<F1> ", kHelpPage2, kHelpPage2},
  };
  return kPlaces;
}

const Place* placeOf(const std::string& screen) {
  for (const Place& p : places())
    if (screen == p.screen) return &p;
  return nullptr;
}

bool shows(const Session& s, const std::string& snap, Marker marker) {
  const std::vector<std::string> rows = s.rows(snap);
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& r) { return r.find(marker) != std::string::npos; });
}

// Where a key pressed on the screen leads, by the policy and the place.
Marker expectedAfter(const std::vector<ScreenSpec>& table, const ScreenSpec& spec, const Place& place, TrapKey key) {
  const TrapSetting& setting = spec.entry[key];
  if (setting.use == TrapUse::Keep)
    for (const auto& [kept, next] : place.keptOn)
      if (kept == key) return next;
  if (setting.use != TrapUse::On) {
    const std::string name = "<" + std::string(console::trapKeyName(key)) + ">";
    return place.ownKey && name == place.ownKey ? place.afterOwnKey : place.afterOther;
  }
  const Place* target = placeOf(specOf(table, setting.target).name);
  if (!target) throw std::logic_error("a trap leads to a screen with no place in this test");
  return target->shows;
}

class EveryScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryScreen, TrapsEscAndAnOrdinaryKeyDoWhatThePolicySays) {
  const std::vector<ScreenSpec> table = screenTable();
  const ScreenSpec& spec =
      *std::find_if(table.begin(), table.end(), [&](const ScreenSpec& e) { return e.name == GetParam(); });
  const Place* place = placeOf(spec.name);
  ASSERT_NE(place, nullptr) << "the screen " << spec.name << " has no place in this test";
  if (!place->reach) GTEST_SKIP() << spec.name << " goes on to another screen without waiting for a key";

  struct Cell {
    std::string key;
    Marker next;
  };
  std::vector<Cell> cells = {{place->other, place->afterOther}, {"<Esc>", place->afterEsc}};
  for (TrapKey key : kTrapKeys)
    cells.push_back({"<" + std::string(console::trapKeyName(key)) + ">", expectedAfter(table, spec, *place, key)});

  {
    Session s;
    s.run(*place->reach + "<snap here>");
    ASSERT_TRUE(shows(s, "here", place->shows)) << "from=" << spec.name << ": the keys do not reach it";
  }
  for (const Cell& cell : cells) {
    Session s;
    const int status = s.run(*place->reach + cell.key + " " + place->entryEnd + " <snap next> x");
    EXPECT_TRUE(status == 0 || status == 3) << "from=" << spec.name << " key=" << cell.key << ": status " << status;
    EXPECT_TRUE(shows(s, "next", cell.next))
        << "from=" << spec.name << " key=" << cell.key << ": expected a screen showing \"" << cell.next << "\"";
  }
}

std::vector<std::string> screenNames() {
  std::vector<std::string> names;
  for (const ScreenSpec& spec : screenTable()) names.emplace_back(spec.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Traps, EveryScreen, ::testing::ValuesIn(screenNames()),
                         [](const ::testing::TestParamInfo<std::string>& screen) {
                           std::string name;
                           for (char c : screen.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(TrapPolicy, EveryKeyTurnedOnNamesAScreenInTheTable) {
  const std::vector<ScreenSpec> table = screenTable();
  for (const ScreenSpec& spec : table)
    for (TrapKey key : kTrapKeys) {
      const TrapSetting& setting = spec.entry[key];
      if (setting.use != TrapUse::On) continue;
      ASSERT_NE(setting.target, nullptr) << "from=" << spec.name << " key=" << console::trapKeyName(key);
      EXPECT_NO_THROW(specOf(table, setting.target)) << "from=" << spec.name << " key=" << console::trapKeyName(key);
    }
}

// A key turned on with no screen to lead to is a fault of the program, named
// with its screen, not an error screen for the user.
TEST(TrapPolicy, AKeyOnWithoutAScreenIsAFaultNamingTheScreen) {
  FakeConsole f;
  platform::SimPort port;
  talverno::Session session(f.console, port, "/nonexistent", [] { return std::int16_t{0}; });
  session.screen.name = "mode choice";
  try {
    session.applyTraps(kTraps.on(TrapKey::F2, nullptr));
    FAIL() << "no fault";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("mode choice"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("F2"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(f.console.traps.enabled(TrapKey::F2));
  EXPECT_THROW(session.trapTarget(TrapKey::F5), std::logic_error);
}

TEST(TrapPolicy, ARunTimeFailureIsWrittenToTheEventLog) {
  Session s;
  s.putFile("rotto.tav", "\"rotto.tav\"\r\n");
  s.run("N rotto <Enter> S <snap error> x");
  EXPECT_TRUE(shows(s, "error", "FILE DI CONFIGURAZIONE E'INESISTENTE"));
  const auto& log = s.log();
  const auto failure =
      std::find_if(log.begin(), log.end(), [](const LogEvent& e) { return e.event.rfind("failure ", 0) == 0; });
  ASSERT_NE(failure, log.end());
  EXPECT_GT(failure->event.size(), std::string("failure ").size());
}

}  // namespace
}  // namespace talverno::testing
