// tqRunProgram: every user program's main. No exception leaves a program:
// exhausted memory, a stream or thread failure of the standard library, or
// anything else thrown ends the run with one line on stderr and status 1, as
// does a run that returns 0 but could not write all of standard output.
#pragma once

// Calls run(argc, argv) and returns its status, or 1 after "PROGRAM: why".
int tqRunProgram(const char* program, int argc, char** argv, int (*run)(int, char**));
