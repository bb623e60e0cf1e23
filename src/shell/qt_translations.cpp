#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace {

// Picture codes name the Chinese and Japanese folders differently from Qt's locale names; Qt
// ships Portuguese only as Brazilian Portuguese.
QString qt_locale_of(const QString& code) {
  static const std::pair<const char*, const char*> names[] = {{"de", "de"},    {"es", "es"}, {"fr", "fr"},
                                                              {"it", "it"},    {"jp", "ja"}, {"cn", "zh_CN"},
                                                              {"hk", "zh_TW"}, {"nl", "nl"}, {"pt", "pt_BR"}};
  for (const auto& [ours, qt] : names)
    if (code == QLatin1String(ours)) return QString::fromLatin1(qt);
  return {};
}

}  // namespace

bool load_qt_translations(const QString& code) {
  const QString locale = qt_locale_of(code);
  if (locale.isEmpty()) return false;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
