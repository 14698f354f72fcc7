#pragma once

// The program: prepares the platform, builds the main window, runs its creation steps and
// the event loop, and ends the process once the main window has closed and gone, without
// waiting for work that may still wait on a file system.
int RunProgram(int argc, char** argv);
