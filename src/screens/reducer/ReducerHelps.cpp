// SPDX-License-Identifier: GPL-2.0-or-later
// The ratio notes help and the parallel-axes help with its drawing.
#include "console/Translate.hpp"
#include "screens/reducer/ReducerScreens.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// Shows the two helps of the reducer set-up and decides where the user goes on afterwards. A help
// is a list of pages, each a number of screen rows with a function that draws it; the builders
// only describe the pages, and s.pager.show presents them. Both screens then switch F1 and F10 off
// and name the next screen, whose own policy may turn them on again. The ratio notes go back to
// the ratio question, while the parallel-axes help picks its return from how far s.train is
// filled.
console::Help ratioNotesPages() {
  return {
      {25, console::linesFrom(
               1,
               {
                   console::N_("                         NOTE SUL RAPPORTO DI RIDUZIONE                        "),
                   "",
                   console::N_("  Il rapporto di riduzione si intende considerando come unità il numero di giri"),
                   console::N_(" della ruota dentata che trasmette il moto (ruota condotta), così, se la ruota "),
                   console::N_(" del motore (ruota motrice), ha 10 denti e quella condotta (o conduttrice quel-"),
                   console::N_(" la calettata sullo stesso albero di quella condotta, in un riduttore a più as-"),
                   console::N_(" si) ne ha 20, si dice che il rapporto di riduzione è di 2:1 (due a uno). Cioè,"),
                   console::N_(" il motore farà il doppio dei giri della ruota condotta. Per il nostro scopo è "),
                   console::N_(" opportuno scegliere il rapporto di riduzione più alto possibile, compatibilmen-"),
                   console::N_(" te con gli ingranaggi in nostro possesso, poiche' si aumenta la precisione nel-"),
                   console::N_(" le divisioni. E' sconsigliabile un rapporto di moltiplicazione (es.1:2) perchè"),
                   console::N_(" si perde in precisione. Se disponete di un motore comprensivo di ruote dentate"),
                   console::N_(" una volta che avete stabilito che siete in presenza di questa ultima soluzione"),
                   console::N_(" conviene eliminare le coppie di ingranaggi, ed ottenere un rapporto uguale a 1"),
                   console::N_(" in questo caso la precisione sarà data dal numero di passi del motore che puo'"),
                   console::N_(" essere raddoppiata, utilizzando il pilotaggio a 1/2 Step come previsto nella "),
                   console::N_(" sezione di taratura del motore. "),
                   "",
                   console::N_(" NOTA : con il pilotaggio del motore a 1/2 step viene raddoppiato il numero di"),
                   console::N_(" passi del motore."),
                   "",
                   "",
                   "",
                   console::N_("            Pagina 1/2. Premere un tasto per la pagina successiva"),
               })},
      {25,
       [](console::Console& c) {
         // linesFrom returns a drawing function. The first page hands it over as it is; here it is
         // called at once with c, so that the same page can add texts at rows of their own.
         console::linesFrom(
             1, {
                    "",
                    console::N_("  Se si risponde SI alla domanda posta dal programma, si presuppone sia noto il"),
                    console::N_(" il rapporto di riduzione, nel qual caso ogni commento mi sembra superfluo. "),
                    console::N_(" Nel caso non si conosca il rapporto di riduzione basta rispondere NO, in tal  "),
                    console::N_(" caso il software presenta una maschera di selezione del tipo di riduttore uti-"),
                    console::N_(" lizzato (in linea ad ingranaggi o a cinghia oppure epicicloidale). In base al-"),
                    console::N_(" la scelta optata verrà richiesto il numero di denti delle ruote calettate su i"),
                    console::N_(" singoli alberi ed il programma calcolerà il rapporto di riduzione o moltipli-"),
                    console::N_(" ne che successivamente verrà salvato nel file di configurazione."),
                    console::N_(" Il programma terrà conto del riduttore per calcolare il numero di passi da far"),
                    console::N_(" eseguire al motore."),
                })(c);
         console::placedTexts(
             {{20, 1, console::N_("            Pagina 2/2. Premere un tasto per tornare al programma")},
              {22, 1, console::N_("            F1 = PER RIVEDERE")}})(c);
       }},
  };
}

// Draws a three-axis train seen from the side: boxes are the motor and the wheels, dashed lines
// the axes. Shapes go by drawing coordinates and labels by text row and column, so moving a shape
// means moving its label as well.
void gearTrainDrawing(console::Console& c) {
  using console::placedTexts;
  console::DrawingView& d = c.drawing;
  // Upper eight bits set, lower eight clear: one pattern shared by the three axis lines.
  const std::uint16_t dashed = 0xFF00;
  placedTexts({{13, 11, console::N_("Motore")},
               {13, 50, console::N_("Asse n°1")},
               {12, 11, console::N_("           Motrice")}})(c);
  // The driving wheel spans 200 to 225 across the first axis at 213, level with the motor box. The
  // first driven wheel begins at 228, so the two stand edge to edge with a small gap, as a meshing
  // pair.
  d.box({175, 200}, {200, 225});
  d.line({20, 213}, {375, 213}, 15, dashed);
  d.box({50, 175}, {150, 250});
  placedTexts(
      {{16, 31, console::N_("Conduttrice")}, {16, 50, console::N_("Asse n°2")}, {18, 14, console::N_("Condotta")}})(c);
  // The two wheels of the second axis are both centred on 258: (228 + 288) / 2 and (250 + 266) /
  // 2. They touch at 200, which shows them fixed to the same shaft.
  d.box({175, 228}, {200, 288});
  d.line({165, 258}, {375, 258}, 15, dashed);
  d.box({200, 250}, {225, 266});
  placedTexts({{19, 50, console::N_("Asse n°3")}, {21, 17, console::N_("Condotta")}})(c);
  // The last driven wheel is centred on the third axis, (268 + 348) / 2 = 308, and begins just
  // below the second driving wheel, which ends at 266.
  d.box({202, 268}, {230, 348});
  d.line({195, 308}, {375, 308}, 15, dashed);
}

// Both pages ask for 30 rows, against 25 for the ratio notes, so the screen that shows them has to
// set the rows back.
console::Help parallelAxesPages() {
  return {
      {30,
       [](console::Console& c) {
         // These ten lines take rows 1 to 10; the drawing's labels begin at row 12 and end at row
         // 21, above the page line at 25. A longer text would run into the drawing.
         console::linesFrom(
             1, {
                    console::N_("                      RIDUTTORE AD ASSI PARALLELI                        "),
                    "",
                    console::N_("   Il riduttore ad assi paralleli può essere ad ingranaggi con accoppiamento"),
                    console::N_(" diretto oppure tramite cinghia dentata. In entrambi i casi il rapporto di tra-"),
                    console::N_(" smissione è legato al numero di denti delle ruote che lo compongono."),
                    console::N_(" Sarà quindi opportuno prendere nota del numero di denti delle singole ruote e "),
                    console::N_(" del numero di assi di cui è composto, per poter fornire i dati al programma "),
                    console::N_(" utili per il calcolo del rapporto di trasmissione. "),
                    console::N_(" Il disegno sotto mostra la denominazione delle ruote per far meglio comprendere"),
                    console::N_(" con quale sequenza fornire i dati richiesti dal programma."),
                })(c);
         gearTrainDrawing(c);
         console::placedTexts(
             {{25, 1, console::N_("            Pagina 1/2. Premere un tasto per la pagina successiva")}})(c);
       }},
      {30,
       [](console::Console& c) {
         console::linesFrom(
             1, {
                    "",
                    console::N_("   Il Software chiede il numero di assi di cui è composto il riduttore (consi-"),
                    console::N_(" derando il disegno precedente n°3 assi), successivamente verrà richiesto il "),
                    console::N_(" numero di denti della ruota Motrice (quella collegata al motore), della ruota"),
                    console::N_(" Condotta e Conduttrice (queste ultime calettate sullo stesso asse sono anche "),
                    console::N_(" solidali tra loro ) e dell'ultima ruota Condotta (questa sarà quella che tra-"),
                    console::N_(" smette il moto all'uscita del riduttore."),
                })(c);
         console::placedTexts(
             {{23, 1, console::N_("            Pagina 2/2. Premere un tasto per tornare al programma")},
              {25, 1, console::N_("            F1 = PER RIVEDERE")}})(c);
       }},
  };
}

}  // namespace

// The return is to ratioQuestion from its beginning, so a ratio being typed when the help was
// called is not resumed.
Screen ratioNotesHelp(Session& s) {
  s.pager.show(ratioNotesPages());
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F10));
  return Screen(ratioQuestion);
}

Screen parallelAxesHelp(Session& s) {
  s.pager.show(parallelAxesPages());
  s.text().setRows(25);
  // This matters most for the tooth counts, whose policy keeps F1 as it finds it: switched off
  // here, it stays off when the entry resumes. The type menu and the composition table turn both
  // keys on again.
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F10));
  const GearTrain& t = s.train;
  // Tested first, since with fewer than two axes there is no wheel pair to count and the user goes
  // back to the type menu. With three axes and only some counts typed the entry resumes; with all
  // of them the table is shown.
  if (t.axisCount < 2) return Screen(reducerType);
  // A help asked for while the counts were typed resumes the entry.
  if (!t.complete()) return Screen(toothCountEntry);
  return Screen(compositionTable);
}

}  // namespace talverno
