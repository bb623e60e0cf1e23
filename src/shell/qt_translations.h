#pragma once
#include <QString>

// Loads Qt's own translations (the buttons and captions of message boxes and file dialogs) for
// the language whose picture code is `code` ("de", "jp", "cn"…), from Qt's translation folder.
// False for English and when that language's file is not installed (Qt's English texts stay).
bool load_qt_translations(const QString& code);
