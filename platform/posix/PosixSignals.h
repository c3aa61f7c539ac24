// The broken-pipe signal on threads that write to sockets: a write to a
// connection whose peer has gone raises it in the writing thread, and its
// default ends the whole process. A worker that talks to a service blocks
// it for itself, so that such a write answers EPIPE and the worker reports
// the lost connection; the process's own handling of the signal and every
// other thread stay as they are.
#pragma once

// Blocks the broken-pipe signal for the calling thread (a signal raised
// while it is blocked stays pending on the thread and goes with it).
// False when the thread's mask could not be changed.
bool XxxBlockBrokenPipeInThisThread();
