#pragma once

// Qt's own texts (the Yes/No of a message box, the file dialog) in the
// program's language: every text of the program is Chinese, so Qt's are
// too — the system's Chinese variant when the system uses one, else
// simplified Chinese.
namespace TQtTranslations {

// Loads and installs Qt's translation; false when it is not installed.
bool Install();
// Removes what Install() installed.
void Remove();

} // namespace TQtTranslations
