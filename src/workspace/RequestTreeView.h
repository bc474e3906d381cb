#pragma once
// A tree widget that shows a RequestTree: one item per node, the node's caption and image.
#include "workspace/RequestTree.h"

#include <QTreeWidget>
#include <unordered_map>

class TRequestTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // The image index of an item, for tests and views.
    static constexpr int ImageRole = Qt::UserRole + 1;

    TRequestTreeView(const QString& objectName, QWidget* parent = nullptr);

    // The nodes shown; the tree's tag is its TreeState.
    RequestTree Nodes;

    // Shows the nodes anew (after the model was rebuilt), all expanded.
    void Rebuild();
    // Empties the nodes and the view.
    void Clear();
    // Shows a node's caption and image again after they changed.
    void Refresh(const TreeNode* node);

    TreeNode* NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TreeNode* node) const;
    TreeNode* SelectedNode() const { return NodeOf(currentItem()); }

private:
    void showNode(QTreeWidgetItem* item, const TreeNode& node);
    std::unordered_map<const QTreeWidgetItem*, TreeNode*> nodes_;
    std::unordered_map<const TreeNode*, QTreeWidgetItem*> items_;
};
