#include "skin/light_palette.h"

#include <QColor>

QPalette light_palette() {
  QPalette palette;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light, QPalette::Midlight,
                      QPalette::AlternateBase, QPalette::BrightText})
      palette.setColor(group, role, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Shadow})
      palette.setColor(group, role, Qt::black);
    palette.setColor(group, QPalette::Dark, QColor(127, 127, 127));
    palette.setColor(group, QPalette::Mid, QColor(170, 170, 170));
    palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(group, QPalette::ToolTipText, Qt::black);
  }
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
  return palette;
}
