#pragma once

// Ctrl-C and SIGTERM for a run that ends by itself: the handler only notes the signal, and
// the serving loop asks the run to stop. A second signal of the same kind ends the process
// at once.
void CatchInterrupts();

// The signal that asked the run to stop (SIGINT or SIGTERM), or 0 when none has.
int InterruptSignal();
