#pragma once
#include <QPalette>

// Black on white for every group, whatever the desktop's theme: the skinned pages are drawn on
// white pictures, and a dark theme's light text would vanish on them.
QPalette light_palette();
