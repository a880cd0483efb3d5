// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The steps the division input screens share: the title block, the
// lengths, the material warning and the last question.
#include "session/Screen.hpp"
#include "session/Session.hpp"

namespace talverno {

// A fresh job on a cleared 25-row screen with the title block.
void startInputScreen(Session& s, const char* title);
// A length that may be anything but 0: 0 beeps and asks again in place.
float nonZeroLength(Session& s, int row, const char* prompt);
// The material warning when the tool leaves nothing at the rim; true to go on.
bool materialAccepted(Session& s);
// The object's diameter on `row`.
void askObjectDiameter(Session& s, int row);
// The tool's diameter and the distance from the centre on `row` and the row
// under it, then the material warning: false when it sends the inputs back
// to their start. Rows 14 to 21 are blank after it.
bool askToolAndDistance(Session& s, int row);
// The interference warning, its last remedy as given; then rows 11 and 12
// are blanked for the tool and the distance to be typed again.
void interferenceWarning(Session& s, const char* lastRemedy);
// The last question: Esc back to positioning, S the inputs again, N the run.
Screen modifyQuestion(Session& s, int row, Screen again, Screen run);

}  // namespace talverno
