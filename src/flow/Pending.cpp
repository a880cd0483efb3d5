#include "flow/Screens.hpp"
#include "flow/Session.hpp"
namespace talverno {
namespace { Screen notice(Session& s, const char* what) { s.text().selectText(); s.text().setWindow(); s.text().clear(); s.at(12, 10, what); s.keys.waitAnyKey(); return Screen(configurationMenu); } }
Screen ratioQuestion(Session& s) { return notice(s, "reducer pending"); }
Screen positioning(Session& s) { return notice(s, "positioning pending"); }
Screen modeChoice(Session& s) { return notice(s, "pending"); }
Screen automaticInput(Session& s) { return notice(s, "pending"); }
Screen manualInput(Session& s) { return notice(s, "pending"); }
Screen automaticRun(Session& s) { return notice(s, "pending"); }
Screen manualRun(Session& s) { return notice(s, "pending"); }
}
