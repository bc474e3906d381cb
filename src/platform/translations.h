#pragma once
// Qt's own Chinese texts, so that the standard dialogs and buttons (file dialogs, the browser's
// menus) speak the supplier's language under any locale.

class QTranslator;

namespace platform {

// Installs Qt's Chinese catalogues in the running application; the translators belong to it.
// Returns the translator of the standard dialogs, null when their catalogue is missing.
QTranslator* installQtTranslations();

}  // namespace platform
