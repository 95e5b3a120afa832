#pragma once
// Ctrl-C, a hang-up or a polite kill while a tool writes files: the tool notices between two
// steps, removes what it had not finished, and then ends as the signal would have ended it
// (status 128 + signal number in a shell), so that scripts still see the interruption.
namespace tools {

// Catches SIGINT, SIGTERM and SIGHUP from now on. Calls interrupted by them return EINTR.
void catchInterruptions();
// The signal caught, or 0.
int interruption();
// Ends the process by the caught signal, with its default action.
[[noreturn]] void endByInterruption();

}  // namespace tools
