// SPDX-License-Identifier: GPL-2.0-or-later
// The ratio notes help and the parallel-axes help with its drawing.
#include "session/Screens.hpp"
#include "session/Session.hpp"
#include "screens/reducer/ReducerScreens.hpp"

namespace talverno {

using console::TrapKey;

namespace {

console::Help ratioNotesPages() {
  return {
      {25, console::linesFrom(1, {
               "                         NOTE SUL RAPPORTO DI RIDUZIONE                        ",
               "",
               "  Il rapporto di riduzione si intende considerando come unità il numero di giri",
               " della ruota dentata che trasmette il moto (ruota condotta), così, se la ruota ",
               " del motore (ruota motrice), ha 10 denti e quella condotta (o conduttrice quel-",
               " la calettata sullo stesso albero di quella condotta, in un riduttore a più as-",
               " si) ne ha 20, si dice che il rapporto di riduzione è di 2:1 (due a uno). Cioè,",
               " il motore farà il doppio dei giri della ruota condotta. Per il nostro scopo è ",
               " opportuno scegliere il rapporto di riduzione più alto possibile, compatibilmen-",
               " te con gli ingranaggi in nostro possesso, poiche' si aumenta la precisione nel-",
               " le divisioni. E' sconsigliabile un rapporto di moltiplicazione (es.1:2) perchè",
               " si perde in precisione. Se disponete di un motore comprensivo di ruote dentate",
               " una volta che avete stabilito che siete in presenza di questa ultima soluzione",
               " conviene eliminare le coppie di ingranaggi, ed ottenere un rapporto uguale a 1",
               " in questo caso la precisione sarà data dal numero di passi del motore che puo'",
               " essere raddoppiata, utilizzando il pilotaggio a 1/2 Step come previsto nella ",
               " sezione di taratura del motore. ",
               "",
               " NOTA : con il pilotaggio del motore a 1/2 step viene raddoppiato il numero di",
               " passi del motore.",
               "",
               "",
               "",
               "            Pagina 1/2. Premere un tasto per la pagina successiva",
           })},
      {25,
       [](console::Console& c) {
         console::linesFrom(1, {
             "",
             "  Se si risponde SI alla domanda posta dal programma, si presuppone sia noto il",
             " il rapporto di riduzione, nel qual caso ogni commento mi sembra superfluo. ",
             " Nel caso non si conosca il rapporto di riduzione basta rispondere NO, in tal  ",
             " caso il software presenta una maschera di selezione del tipo di riduttore uti-",
             " lizzato (in linea ad ingranaggi o a cinghia oppure epicicloidale). In base al-",
             " la scelta optata verrà richiesto il numero di denti delle ruote calettate su i",
             " singoli alberi ed il programma calcolerà il rapporto di riduzione o moltipli-",
             " ne che successivamente verrà salvato nel file di configurazione.",
             " Il programma terrà conto del riduttore per calcolare il numero di passi da far",
             " eseguire al motore.",
         })(c);
         console::placedTexts({{20, 1, "            Pagina 2/2. Premere un tasto per tornare al programma"},
                               {22, 1, "            F1 = PER RIVEDERE"}})(c);
       }},
  };
}

void gearTrainDrawing(console::Console& c) {
  using console::placedTexts;
  console::DrawingView& d = c.drawing;
  const std::uint16_t dashed = 0xFF00;
  placedTexts({{13, 11, "Motore"}, {13, 50, "Asse n°1"}, {12, 11, "           Motrice"}})(c);
  d.box({175, 200}, {200, 225});
  d.line({20, 213}, {375, 213}, 15, dashed);
  d.box({50, 175}, {150, 250});
  placedTexts({{16, 31, "Conduttrice"}, {16, 50, "Asse n°2"}, {18, 14, "Condotta"}})(c);
  d.box({175, 228}, {200, 288});
  d.line({165, 258}, {375, 258}, 15, dashed);
  d.box({200, 250}, {225, 266});
  placedTexts({{19, 50, "Asse n°3"}, {21, 17, "Condotta"}})(c);
  d.box({202, 268}, {230, 348});
  d.line({195, 308}, {375, 308}, 15, dashed);
}

console::Help parallelAxesPages() {
  return {
      {30,
       [](console::Console& c) {
         console::linesFrom(1, {
             "                      RIDUTTORE AD ASSI PARALLELI                        ",
             "",
             "   Il riduttore ad assi paralleli può essere ad ingranaggi con accoppiamento",
             " diretto oppure tramite cinghia dentata. In entrambi i casi il rapporto di tra-",
             " smissione è legato al numero di denti delle ruote che lo compongono.",
             " Sarà quindi opportuno prendere nota del numero di denti delle singole ruote e ",
             " del numero di assi di cui è composto, per poter fornire i dati al programma ",
             " utili per il calcolo del rapporto di trasmissione. ",
             " Il disegno sotto mostra la denominazione delle ruote per far meglio comprendere",
             " con quale sequenza fornire i dati richiesti dal programma.",
         })(c);
         gearTrainDrawing(c);
         console::placedTexts({{25, 1, "            Pagina 1/2. Premere un tasto per la pagina successiva"}})(c);
       }},
      {30,
       [](console::Console& c) {
         console::linesFrom(1, {
             "",
             "   Il Software chiede il numero di assi di cui è composto il riduttore (consi-",
             " derando il disegno precedente n°3 assi), successivamente verrà richiesto il ",
             " numero di denti della ruota Motrice (quella collegata al motore), della ruota",
             " Condotta e Conduttrice (queste ultime calettate sullo stesso asse sono anche ",
             " solidali tra loro ) e dell'ultima ruota Condotta (questa sarà quella che tra-",
             " smette il moto all'uscita del riduttore.",
         })(c);
         console::placedTexts({{23, 1, "            Pagina 2/2. Premere un tasto per tornare al programma"},
                               {25, 1, "            F1 = PER RIVEDERE"}})(c);
       }},
  };
}

}  // namespace

Screen ratioNotesHelp(Session& s) {
  s.pager.show(ratioNotesPages());
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F10));
  return Screen(ratioQuestion);
}

Screen parallelAxesHelp(Session& s) {
  s.pager.show(parallelAxesPages());
  s.text().setRows(25);
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F10));
  const GearTrain& t = s.train;
  if (t.axisCount < 2) return Screen(reducerType);
  // A help asked for while the counts were typed resumes the entry.
  if (!t.complete()) return Screen(toothCountEntry);
  return Screen(compositionTable);
}

}  // namespace talverno
