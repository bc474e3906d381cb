#pragma once
// Link annotations, actions, outlines and the interactive form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPDFDocument;
class TPDFPage;

namespace pdf {

class TPDFAction {
public:
    virtual ~TPDFAction() = default;
    virtual void Save() = 0;  // writes the action object
    TPDFDocument* Doc = nullptr;
    int ObjectNumber = 0;
    TPDFAction* Next = nullptr;
};

class TPDFURLAction : public TPDFAction {
public:
    void SetURL(const std::string& url);
    const std::string& URL() const { return url_; }
    void Save() override;

private:
    std::string url_;
};

class TPDFActions {
public:
    explicit TPDFActions(TPDFDocument* doc) : doc_(doc) {}
    TPDFAction* Add(std::unique_ptr<TPDFAction> action);
    int Count() const { return int(items_.size()); }
    TPDFAction* Items(int i) { return items_.at(size_t(i)).get(); }
    int IndexOf(const TPDFAction* a) const;
    void Clear() { items_.clear(); }

private:
    TPDFDocument* doc_;
    std::vector<std::unique_ptr<TPDFAction>> items_;
};

class TPDFCustomAnnotation {
public:
    virtual ~TPDFCustomAnnotation() = default;
    virtual void Save() = 0;
    int ObjectNumber = 0;
};

class TPDFActionAnnotation : public TPDFCustomAnnotation {
public:
    explicit TPDFActionAnnotation(TPDFPage* page);
    void SetAnnotationRect(double left, double top, double right, double bottom);  // user units
    // Keeps the action; one not yet in the document's action list joins it (the list owns it).
    void SetAnnotationAction(TPDFAction* action);
    void Save() override;

    TPDFPage* Page;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // points
    std::string Border = "[0 0 1]";
    int Flags = 0;
    unsigned Color = 0x00FFFF;  // Windows colour value: red in the low byte
    TPDFAction* Action = nullptr;
};

// Creates a link annotation on the page; raises without a page.
TPDFActionAnnotation* CreateLinkAnnotation(TPDFPage* page);

class TPDFOutlines;

class TPDFOutlineNode {
public:
    std::string Title;
    int Charset = 0;
    bool Expanded = false;
    TPDFAction* Action = nullptr;
    unsigned Color = 0;
    uint8_t Style = 0;  // bold 1, italic 2
    int ObjectNumber = 0;
    TPDFOutlineNode* Parent = nullptr;
    TPDFOutlineNode* Prev = nullptr;
    TPDFOutlineNode* Next = nullptr;
    std::vector<TPDFOutlineNode*> Children;
    TPDFOutlineNode* GetFirstChild() const;
    TPDFOutlineNode* GetLastChild() const;
    void Save(TPDFDocument* doc, int rootNumber);
};

class TPDFOutlines {
public:
    explicit TPDFOutlines(TPDFDocument* doc) : doc_(doc) {}
    // Appends an item under the parent (null: top level) after its last child.
    TPDFOutlineNode* Add(TPDFOutlineNode* parent, const std::string& title, TPDFAction* action = nullptr,
                         int charset = 0);
    void Delete(TPDFOutlineNode* node);
    void Clear();
    int Count() const { return int(items_.size()); }
    TPDFOutlineNode* Items(int i) { return items_.at(size_t(i)).get(); }
    int ObjectNumber = 0;

private:
    TPDFDocument* doc_;
    std::vector<std::unique_ptr<TPDFOutlineNode>> items_;
};

// The interactive form: field objects written by their owners, radio groups written here.
struct TPDFRadioGroup {
    std::string Name;
    int ObjectNumber = 0;
    std::vector<int> ControlObjects;
    std::string CheckedExportName;
    bool FirstRequired = false, FirstReadOnly = false;
};

class TPDFAcroForm {
public:
    std::vector<int> FieldObjects;
    std::vector<int> CalculatedObjects;
    std::vector<std::pair<std::string, int>> Fonts;  // resource name, object
    int ObjectNumber = 0;
    bool Empty() const { return FieldObjects.empty(); }
    void Clear()
    {
        FieldObjects.clear();
        CalculatedObjects.clear();
        Fonts.clear();
        ObjectNumber = 0;
    }
};

}  // namespace pdf
