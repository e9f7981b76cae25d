// The power state icon at the top right of the screen, from the host shell's library.
#pragma once

void DrawBatteryIndicator();
