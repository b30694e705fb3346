#pragma once
// How a second start on a data folder that another program holds tells the broker why it ends when
// the other program's window could not be brought forward: the program was started from the
// desktop, where nobody reads its standard error stream, so a small window of its own says it, in
// Russian.

#include "app/single_instance.h"

namespace vellumark {

// Writes "error while running Vellumark: " and the refusal's text to the standard error stream,
// then, when a display can be opened, shows the text in a message window of its own ("Веллумарк
// уже открыт", one button "Закрыть") and returns once the broker has closed it. Initialises GTK
// with the program's arguments itself; without a display the line on the standard error stream is
// all. Main thread only, before anything else of GTK has run.
void tell_start_refusal(int* argc, char*** argv, const RefusalText& refusal);

}  // namespace vellumark
