#pragma once
// A tree of the machine's folders (folders only), as the folder choosers show it.
#include <QTreeView>
#include <filesystem>

class QFileSystemModel;

class FolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTree(QWidget* parent = nullptr);

    // The selected folder as the tree reports it (no trailing separator added); empty when none.
    std::filesystem::path selectedFolder() const;
    // Selects and shows a folder; false when it is not in the tree.
    bool selectFolder(const std::filesystem::path& folder);

private:
    QFileSystemModel* model_;
};
