/*
 * Mirrors a RequestTree in a Qt tree widget. Rebuild creates the items and fills two maps, item to
 * node and back, on which the lookups and Refresh depend. After nodes are added or removed,
 * Rebuild must run before the maps are used again.
 */
#include "workspace/RequestTreeView.h"

#include "workspace/NodeImages.h"

TRequestTreeView::TRequestTreeView(const QString& name, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(name);
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TRequestTreeView::showNode(QTreeWidgetItem* item, const TreeNode& node)
{
    item->setText(0, QString::fromStdString(node.caption));
    item->setIcon(0, NodeImage(node.imageIndex));
    item->setData(0, ImageRole, node.imageIndex);
}

void TRequestTreeView::Rebuild()
{
    QTreeWidget::clear();
    nodes_.clear();
    items_.clear();
    std::unordered_map<const TreeNode*, QTreeWidgetItem*>& items = items_;
    Nodes.forEach([&](TreeNode& node) {
        QTreeWidgetItem* item =
            node.parent() ? new QTreeWidgetItem(items.at(node.parent())) : new QTreeWidgetItem(this);
        showNode(item, node);
        items[&node] = item;
        nodes_[item] = &node;
    });
    expandAll();
}

void TRequestTreeView::Clear()
{
    Nodes.clear();
    Rebuild();
}

void TRequestTreeView::Refresh(const TreeNode* node)
{
    // A null or unknown node finds no item and is ignored.
    if (QTreeWidgetItem* item = ItemOf(node)) showNode(item, *node);
}

TreeNode* TRequestTreeView::NodeOf(const QTreeWidgetItem* item) const
{
    const auto it = nodes_.find(item);
    return it == nodes_.end() ? nullptr : it->second;
}

QTreeWidgetItem* TRequestTreeView::ItemOf(const TreeNode* node) const
{
    const auto it = items_.find(node);
    return it == items_.end() ? nullptr : it->second;
}
