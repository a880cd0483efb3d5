// SPDX-License-Identifier: GPL-2.0-or-later
// The calibration help. Its second page has 34 lines: it is shown on the
// 43-row display so that every line can be read.
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {
namespace {

console::Help calibrationHelpPages() {
  return {
      {25, console::linesFrom(1, {
               "La taratura del motore risulta necessaria per poter adeguare le caratteristiche",
               "del sotware al motore in nostro possesso.",
               "Il programma richiede alcuni dati:",
               "",
               "         A ->> tipo di avanzamento - Le opzioni sono '1 passo' e '1/2 passo'.",
               "Di default viene selezionata l'opzione 1 passo, quella a 1/2 passo è stata inse-",
               "rita nel caso dovessimo tarare un motore di tipo vecchio (meno di 48 passi per",
               "giro).",
               "         V ->> cambia il verso di rotazione - Questa funzione serve in fase di",
               "taratura per controllare la corrispondenza del numero di passi, come specifi- ",
               "cato nella pagina successiva.",
               "",
               "         R->> ritardo - Questa funzione è stata inserita per permettere la tara-",
               "tura più precisa del motore. Il numero compare come frazione di secondi.",
               "",
               "         TASTI - e + ->> Regolazione fine dei passi - Di default il programma",
               "presuppone che il motore abbia 48 passi (sono la maggior parte) ma, se così non",
               "fosse, questi tasti permettono di diminuirne o aumentarne il numero al fine di ",
               "ottenere la taratura più precisa possibile.",
               "",
               "         F1 ->> Guida - Richiama questa guida.",
               "",
               "            Pagina 1/2.   Premere un tasto per la pagina successiva",
           })},
      {43, console::linesFrom(1, {
               "         ESC ->> Torna al Menu di configurazione.",
               "",
               "         F5 ->> Default - Posiziona tutti i parametri al settaggio iniziale.",
               "",
               "         F10->> Exit - Esce dal programma.",
               "",
               "********************* CONSIGLI PER UNA TARATURA PRECISA ************************",
               "",
               "La taratura è molto importante, perchè da essa dipende la precisione dello stru-",
               "mento; per fare ciò eseguite il test pigiando T ->> test (non preoccupatevi dei ",
               "parametri, questa prima operazione serve solo ad allineare i magneti del motore,",
               "cosa che non sempre avviene ruotandolo a mano).",
               "Ora prendete il motore e con una goccia di colla (qualsiasi) incollate uno stuz-",
               "zicadenti sulla sommità dell'albero in posizione orizzontale (di solito questi  ",
               "motori hanno già calettato un ingranaggio che ne facilita l'operazione).",
               "Prendete un altro stuzzicadente ed incollatelo alla cassa in modo che le punte ",
               "siano allineate. Ora potete impostare i parametri ed eseguire il test pigiando ",
               "il tasto T ->> test - Il programma farà ruotare il motore per un numero di passi",
               "pari a quello impostato.  ",
               "Eseguite almeno 5 volte il test, in entrambi i sensi, controllando che le punte",
               "siano sempre allineate. Dopo ogni ciclo il programma chiede di accettare i para-",
               "metri; se rispondete si, questi verranno salvati in un file di configurazione",
               "altrimenti verrà ripetuto il test.",
               "Se durante la taratura il motore dovesse vibrare senza muoversi, oppure avere ",
               "un funzionamento non lineare è necessario AUMENTARE il ritardo con il tasto R ",
               "il ritardo verrà salvato nel file di configurazione. ",
               "",
               "NOTA : quando si cambia PC è necessario ripetere la procedura di taratura per ",
               "adeguare il timing (ritardo ! ) alla velocità del nuovo PC. ",
               "",
               "",
               "            Pagina 2/2. Premere un tasto per tornare al programma",
               "",
               "            F1 = PER RIVEDERE",
           })},
  };
}

}  // namespace

Screen calibrationHelp(Session& s) {
  s.pager.show(calibrationHelpPages());
  return Screen(calibrationScreen);
}

}  // namespace talverno
