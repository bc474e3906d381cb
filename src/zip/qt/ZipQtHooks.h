#pragma once
// The archive engine's hooks in a Qt application, installed once at start-up.

namespace zip {

// While the engine runs, waiting events are processed (a requested quit ends the run), its
// message boxes are those of platform/dialogs, and "?" names open Qt's file and folder
// dialogs (only in a widget application).
void InstallQtEngineHooks();

}  // namespace zip
