/*
 * Builds and walks the response tree. Each node is owned by its parent's list, or by the tree's
 * top list, and points back to its parent. All traversals go through walk, which fixes the order.
 */
#include "workspace/RequestTree.h"

#include <algorithm>

TreeNode* TreeNode::addChild(std::string text, TRequest record)
{
    // Nodes live on the heap, so returned pointers survive growth of the list.
    children_.push_back(std::make_unique<TreeNode>(std::move(text), std::move(record), this));
    return children_.back().get();
}

int TreeNode::index() const
{
    // A top node gets -1 too, whatever its place among the top nodes.
    if (!parent_) return -1;
    const auto& siblings = parent_->children_;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
    return int(it - siblings.begin());
}

TreeNode* RequestTree::add(TreeNode* parent, std::string caption, TRequest data)
{
    if (parent) return parent->addChild(std::move(caption), std::move(data));
    top_.push_back(std::make_unique<TreeNode>(std::move(caption), std::move(data), nullptr));
    return top_.back().get();
}

namespace {
void walk(const std::vector<std::unique_ptr<TreeNode>>& nodes, const std::function<bool(const TreeNode&)>& skip,
          const std::function<void(TreeNode&)>& visit)
{
    for (const auto& n : nodes) {
        if (skip && skip(*n)) continue;
        // The visitor must not add or remove nodes in the list being walked.
        visit(*n);
        walk(n->children(), skip, visit);
    }
}
}  // namespace

void RequestTree::forEach(const std::function<void(TreeNode&)>& visit) const
{
    walk(top_, nullptr, visit);
}

void RequestTree::forEachSkipping(const std::function<bool(const TreeNode&)>& skip,
                                  const std::function<void(TreeNode&)>& visit) const
{
    walk(top_, skip, visit);
}

size_t RequestTree::count() const
{
    size_t n = 0;
    forEach([&n](TreeNode&) { ++n; });
    return n;
}
