#pragma once

// The program: prepares the platform, builds the main window, runs its creation steps and
// the event loop, and returns when the main window has closed.
int RunProgram(int argc, char** argv);
