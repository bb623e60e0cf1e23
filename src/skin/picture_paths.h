#pragma once
#include <QString>

// Localised picture paths; state 1 normal, 2 hover, 3 pressed.
QString top_button_image(int button, int state);  // ":/images/multilang/<code>/btn_topNS.png"
QString start_scan_image(int state);              // "/images/multilang/<code>/btn_start_scanS.png"
QString resume_recovery_image(int state);         // "/images/multilang/<code>/btn_resume_recoveryS.png"
