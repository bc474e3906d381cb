#include "shell/windows/FolderTree.h"

#include <QFileSystemModel>
#include <QHeaderView>

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this))
{
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    setRootIndex(model_->index(QStringLiteral("/")));
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
}

std::filesystem::path FolderTree::selectedFolder() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !selectionModel()->isSelected(index)) return {};
    return std::filesystem::path(model_->filePath(index).toStdString());
}

bool FolderTree::selectFolder(const std::filesystem::path& folder)
{
    if (folder.empty()) return false;
    const QModelIndex index = model_->index(QString::fromStdString(folder.string()));
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}
