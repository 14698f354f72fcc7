#pragma once

// Lets Qt's image readers find the program's own image-format plugins (the PCX reader):
// adds <folder of the executable>/plugins, where the build puts them, and the plugin folder
// of an installed layout beside the executable, to the application's library paths.
// Call on the main thread after the application object exists; calling it again is harmless.
// The image view calls it when made, so that it reads PCX even if start-up did not.
void InstallImagePlugins();
