// SPDX-License-Identifier: GPL-2.0-or-later
// The end screen of a division run, the error screen and the exit.
#include <string>

#include "console/Key.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

// These screens close a run, report a failure and end the program. endScreen offers a repeat or
// another configuration and leaves F10 to the trap set in the screen table, which leads to
// exitProgram. errorScreen is where runScreens goes after a run-time failure, and it goes back to
// loadSequence after a key. exitProgram returns an empty Screen, the value that stops the loop in
// runScreens.
Screen endScreen(Session& s) {
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  const std::string stars(80, '*');
  const std::string edge = "**" + std::string(76, ' ') + "**";
  while (true) {
    at(s, 10, 1, stars);
    at(s, 11, 1, "**                              TERMINE PROGRAMMA !                           **");
    at(s, 12, 1, edge);
    at(s, 13, 1, "**           Premi :                                                          **");
    at(s, 14, 1, "**                      R    per ripetere.                                    **");
    at(s, 15, 1, "**                      ESC  per cambiare il file di configurazione.          **");
    at(s, 16, 1, "**                      F10  per uscire.                                      **");
    at(s, 17, 1, edge);
    at(s, 18, 1, stars);
    // Keys other than R and Esc fall through both tests, so the box is drawn again and the wait
    // restarts.
    const std::string key = s.keys.waitKey();
    if (console::isLetter(key, 'R')) {
      s.text().clear();
      return Screen(positioning);
    }
    if (key == console::keys::kEsc) return Screen(loadSequence);
  }
}

Screen errorScreen(Session& s) {
  // Shown on the display that was current; F10 keeps its state.
  s.text().setWindow();
  // No display is selected here, so the text colour has to follow the one in use: 15 on the
  // graphics display, 7 otherwise.
  s.text().setColors(s.text().display() == console::Display::Graphics ? 15 : 7, 0);
  s.text().clear();
  at(s, 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE ");
  at(s, 9, 16, "    Assicurarsi che sia tra quelli disponibili ");
  at(s, 10, 16, " altrimenti sarà necessario configurare il sistema  ");
  at(s, 15, 18, " < Premere un tasto per tornare al programma >  ");
  s.keys.waitAnyKey();
  return Screen(loadSequence);
}

namespace {

// A text centred in a field of the given width.
std::string centred(std::string_view text, std::size_t width) {
  // Half the spare width goes left, rounded down, and resize fills the rest on the right: 25
  // characters in 48 get 11 blanks before and 12 after. The text must not be longer than the
  // width, as the subtraction is unsigned.
  std::size_t left = (width - text.size()) / 2;
  std::string out(left, ' ');
  out += text;
  out.resize(width, ' ');
  return out;
}

}  // namespace

Screen exitProgram(Session& s) {
  s.text().setWindow();
  s.text().clear();
  s.text().selectText();
  s.text().setColors(0, 15);
  const std::string blank(39, ' ');
  at(s, 7, 21, blank);
  at(s, 8, 21, "                TALVERNO               ");
  at(s, 9, 21, blank);
  at(s, 10, 21, "                   A                   ");
  at(s, 11, 21, blank);
  at(s, 12, 21, "   CONTROLLO NUMERICO COMPUTERIZZATO   ");
  at(s, 14, 21, "                rev 2.0                ");
  at(s, 15, 21, "            01 Febbraio 2009           ");
  s.text().setColors(30, 0);
  // Translated before it is centred, so the blanks are counted on the words that are shown and not
  // on the Italian ones.
  at(s, 17, 17, centred(console::tr("Grazie per aver usato TALVERNO"), 48));
  at(s, 18, 17, centred(console::tr("Buon lavoro in officina !"), 48));
  s.text().setColors(7, 0);
  s.keys.pause(10);
  // An empty Screen tests false in runScreens, which then leaves its loop and returns status 0.
  return Screen();
}

}  // namespace talverno
