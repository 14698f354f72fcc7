#pragma once

// Makes the program's own icon theme fill the gaps of the desktop's: the user's theme stays
// in charge, and a machine with no theme at all still shows every picture.
// Call once, after the application object exists and before any window is built.
void InstallFallbackIconTheme();
