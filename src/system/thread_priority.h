#pragma once
// The threads that carry input (receivers, the parser and the update) run ahead of a game's
// threads where the system allows it without extra rights, so that a loaded machine still
// delivers a press at once.

namespace kestrova {

// Raises the calling thread: Windows THREAD_PRIORITY_HIGHEST; Linux the real-time policy
// SCHED_FIFO at its lowest priority when RLIMIT_RTPRIO (or CAP_SYS_NICE) permits it. Returns
// whether it was raised. Not raised is no failure (the thread runs at normal priority): why is
// told once on standard error, for the whole process.
bool RaiseInputThreadPriority();

}  // namespace kestrova
