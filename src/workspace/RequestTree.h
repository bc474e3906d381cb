#pragma once
// The response trees of the workspace as plain nodes: each node carries one TRequest,
// an image and a selected image, and its children in order. The tree widgets show them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The record of one tree node: 13 texts.
struct TRequest {
    std::string requestName;               // 0
    std::string requestId;                 // 1
    std::string scoreRange;                // 2
    std::string requestTitle;              // 3
    std::string bookMark;                  // 4
    std::string actionType;                // 5
    std::string sealNeed;                  // 6
    std::string importedFileType;          // 7
    std::string importedFileName;          // 8
    std::string importedOriginalFileName;  // 9
    std::string fcrequestId;               // 10
    std::string selectIndex;               // 11
    std::string bookMark_bj;               // 12

    bool operator==(const TRequest&) const = default;
};

class TreeNode {
public:
    TreeNode(std::string caption, TRequest data, TreeNode* parent)
        : caption(std::move(caption)), data(std::move(data)), parent_(parent) {}

    std::string caption;
    TRequest data;
    int imageIndex = 0;
    int selectedIndex = 0;

    void setImage(int image) { imageIndex = selectedIndex = image; }
    TreeNode* parent() const { return parent_; }
    const std::vector<std::unique_ptr<TreeNode>>& children() const { return children_; }
    TreeNode* addChild(std::string caption, TRequest data);
    // Its position among its siblings.
    int index() const;

private:
    friend class RequestTree;
    TreeNode* parent_;
    std::vector<std::unique_ptr<TreeNode>> children_;
};

class RequestTree {
public:
    // The tree's tag: its TreeState (0 untouched, 1 response step entered, 3 encrypted).
    int Tag = 0;

    const std::vector<std::unique_ptr<TreeNode>>& topNodes() const { return top_; }
    bool empty() const { return top_.empty(); }
    void clear() { top_.clear(); }

    // Adds a node as the last child of parent, or as the last top node without a parent.
    TreeNode* add(TreeNode* parent, std::string caption, TRequest data);

    // Every node depth-first in display order (a node before its children).
    void forEach(const std::function<void(TreeNode&)>& visit) const;
    // As forEach, but a node for which skip() is true is passed over with its subtree.
    void forEachSkipping(const std::function<bool(const TreeNode&)>& skip,
                         const std::function<void(TreeNode&)>& visit) const;
    size_t count() const;

private:
    std::vector<std::unique_ptr<TreeNode>> top_;
};
