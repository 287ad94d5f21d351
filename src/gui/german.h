#pragma once
// Qt's own texts (standard buttons, file dialogs, context menus) in German, like the rest of
// the program.

class QCoreApplication;

namespace kestrel::gui {

// Loads Qt's German translations from the Qt installation and makes every file dialog Qt's
// own, so it speaks German too. Without the translation files Qt's texts stay English; the
// program works all the same. Returns whether the translations were found.
bool UseGermanQtTexts(QCoreApplication& app);

}  // namespace kestrel::gui
