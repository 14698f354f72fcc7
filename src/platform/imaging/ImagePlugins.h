#pragma once

// Lets Qt's image readers find the program's own image-format plugins (the PCX reader):
// adds <folder of the executable>/plugins, where the build puts them, and the plugin folder
// of an installed layout beside the executable, to the application's library paths.
// Call on the main thread after the application object exists; calling it again is harmless.
// The image view calls it when made, so that it reads PCX even if start-up did not.
void InstallImagePlugins();

// Sets how much any Qt image reader of the process may allocate for one picture to what the
// image view allows (kMaxPictureBytes), so that readers whose header size is not known
// beforehand refuse the same pictures. Call on the main thread before decoding starts.
void LimitImageAllocations();
