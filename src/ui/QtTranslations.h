#pragma once

#include <QLocale>

// Qt's own texts (the Yes/No of a message box, the file dialog) in the
// program's language: every text of the program is Chinese, so Qt's are
// too — the system's Chinese variant when the system uses one, else
// simplified Chinese.
namespace TQtTranslations {

// The locale the program runs in on a system with the given one.
QLocale ProgramLocale(const QLocale& system);
// Makes that the default locale, and loads and installs Qt's translation
// for it; false when the translation is not installed.
bool Install();
// Removes what Install() installed.
void Remove();

} // namespace TQtTranslations
