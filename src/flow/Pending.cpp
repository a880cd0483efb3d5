/*
 * Shows a notice on a cleared text screen, waits for a key, then returns the configuration menu.
 */
#include "flow/Screens.hpp"
#include "flow/Session.hpp"
namespace talverno {
namespace { Screen notice(Session& s, const char* what) { s.text().selectText(); s.text().setWindow(); s.text().clear(); s.at(12, 10, what); s.keys.waitAnyKey(); return Screen(configurationMenu); } }
Screen ratioQuestion(Session& s) { return notice(s, "reducer pending"); }
}
