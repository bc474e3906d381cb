#pragma once
// Placing a seal frame on its panel: the frame fills the panel and shows.
class QWidget;

namespace seal {

// Sets the panel as the frame's parent, fills the panel with it and shows it.
void placeOnPanel(QWidget* frame, QWidget* panel);
// Fills the frame with its viewer widget and adds the hidden line buffer "Memo1".
void fillFrame(QWidget* frame, QWidget* viewer, const char* viewerName);

}  // namespace seal
