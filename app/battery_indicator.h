// The power state icon at the top right of the screen, from the host shell's library.
#pragma once

// The DOS paths the library is looked for at, in order.
extern const char kLibraryOnI[];
extern const char kLibraryOnJ[];

void DrawBatteryIndicator();
