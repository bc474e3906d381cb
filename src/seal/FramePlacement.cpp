/*
 * Builds the margin-free layouts that let a viewer fill its frame and a frame fill its panel,
 * reusing a layout the panel already has.
 */
#include "seal/FramePlacement.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace seal {

void placeOnPanel(QWidget* frame, QWidget* panel)
{
    if (panel) {
        frame->setParent(panel);
        QLayout* layout = panel->layout();
        if (!layout) {
            layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(frame);
    }
    // Changing the parent hides a widget in Qt, so showing comes last.
    frame->show();
}

void fillFrame(QWidget* frame, QWidget* viewer, const char* viewerName)
{
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (viewer) {
        viewer->setObjectName(viewerName);
        layout->addWidget(viewer);
    }
    auto* memo = new QPlainTextEdit(frame);
    memo->setObjectName("Memo1");
    memo->hide();
}

}  // namespace seal
