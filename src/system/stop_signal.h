#pragma once
// The request to stop the program from outside: Ctrl+C, or the system ending it (SIGTERM on Linux;
// Ctrl+Break, closing the console window, log-off or shut-down on Windows).

namespace kestrova {

// Call once at start, before any thread is created: from then on a stop request only wakes
// WaitForStopSignal (Linux: SIGINT and SIGTERM are blocked in every thread and SIGPIPE is
// ignored; Windows: a console control handler takes them).
void PrepareStopSignals();

// Blocks until a stop is requested. Once it returned, the program should end soon: on Windows a
// closing console window ends the process a few seconds later whatever it does.
void WaitForStopSignal();

}  // namespace kestrova
