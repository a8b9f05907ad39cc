#include "cli/Interrupt.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;

void Note(int signal)
{
    caught = signal;
}

}  // namespace

void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the next signal of the kind takes its default course and ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int InterruptSignal()
{
    return caught;
}
