#include "skin/picture_paths.h"

#include "text/language.h"

QString top_button_image(int button, int state) {
  return QString(":/images/multilang/%1/btn_top%2%3.png").arg(language_code()).arg(button).arg(state);
}

QString start_scan_image(int state) {
  return QString("/images/multilang/%1/btn_start_scan%2.png").arg(language_code()).arg(state);
}

QString resume_recovery_image(int state) {
  return QString("/images/multilang/%1/btn_resume_recovery%2.png").arg(language_code()).arg(state);
}
