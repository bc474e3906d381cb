/*
 * Builds and writes the PDF objects for link annotations, their actions and the outline tree.
 * Links and outline nodes hold plain pointers to actions, while the document's action list owns
 * those added to it. Saving a link or node writes a reference to its action and numbers the action
 * first if needed; the action's own object is written by its own save. Outline nodes are owned by
 * one flat list, and the tree is kept in raw parent, sibling and child pointers that adding and
 * deleting must keep in step.
 */
#include "pdf/PdfAnnotations.h"

#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>

namespace pdf {

void TPDFURLAction::SetURL(const std::string& url)
{
    // Throws before the assignment, so a rejected empty URL leaves the earlier one in place.
    if (url.empty()) throw TPDFException(pdfmsg::SURLCannotBeEmpty);
    url_ = url;
}

void TPDFURLAction::Save()
{
    Doc->StartObject(ObjectNumber);
    Doc->WriteText("/S /URI /URI " + Doc->LiteralString(url_, ObjectNumber));
    // The following action is referenced only if it already has an object number; none is assigned
    // here.
    if (Next && Next->ObjectNumber > 0) Doc->WriteText("/Next " + IntText(Next->ObjectNumber) + " 0 R");
    Doc->CloseDictionary();
    Doc->EndObject();
}

TPDFAction* TPDFActions::Add(std::unique_ptr<TPDFAction> action)
{
    // Saving writes through Doc, so an action must join a list, or have Doc set otherwise, before
    // it is saved.
    action->Doc = doc_;
    items_.push_back(std::move(action));
    return items_.back().get();
}

int TPDFActions::IndexOf(const TPDFAction* a) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == a) return int(i);
    return -1;
}

TPDFActionAnnotation::TPDFActionAnnotation(TPDFPage* page) : Page(page)
{
    // The number is taken at construction, so the annotation can be referenced before it is
    // written.
    ObjectNumber = page->Document()->GetNextObjectNumber();
}

TPDFActionAnnotation* CreateLinkAnnotation(TPDFPage* page)
{
    if (!page) throw TPDFException(pdfmsg::SAnnotationMustHavePageAsOwner);
    if (page->IsWatermark()) throw TPDFException(pdfmsg::SCannotCreateURLToWatermark);
    auto a = std::make_unique<TPDFActionAnnotation>(page);
    TPDFActionAnnotation* raw = a.get();
    // The page's list takes ownership; the returned pointer is valid only while the annotation
    // stays there.
    page->Annotations().push_back(std::move(a));
    return raw;
}

void TPDFActionAnnotation::SetAnnotationRect(double left, double top, double right, double bottom)
{
    NormalizeFloatCorners(left, top, right, bottom);
    Left = int(std::lround(Page->ToPointsX(left)));
    Right = int(std::lround(Page->ToPointsX(right)));
    Top = int(std::lround(Page->ToPointsY(top)));
    Bottom = int(std::lround(Page->ToPointsY(bottom)));
}

void TPDFActionAnnotation::SetAnnotationAction(TPDFAction* action)
{
    TPDFDocument* doc = Page->Document();
    // The lookup keeps an action shared by several links from getting a second owning pointer,
    // which would delete it twice. A null action just clears the link's action.
    if (action && doc->Actions().IndexOf(action) < 0) doc->Actions().Add(std::unique_ptr<TPDFAction>(action));
    Action = action;
}

void TPDFActionAnnotation::Save()
{
    TPDFDocument* doc = Page->Document();
    doc->StartObject(ObjectNumber);
    doc->WriteText("/Type /Annot");
    doc->WriteText("/Subtype /Link");
    doc->WriteText("/Border " + Border);
    // Only the low seven flag bits are written: 0x84 becomes 4.
    doc->WriteText("/F " + IntText(Flags & 127));
    // Red is the low byte, so the default 0x00FFFF is written as 1 1 0, yellow.
    doc->WriteText("/C [" + FloatToPdfText((Color & 0xFF) / 255.0) + " " + FloatToPdfText(((Color >> 8) & 0xFF) / 255.0) +
                   " " + FloatToPdfText(((Color >> 16) & 0xFF) / 255.0) + " ]");
    doc->WriteText("/Rect [" + IntText(Left) + " " + IntText(Bottom) + " " + IntText(Right) + " " + IntText(Top) + "]");
    if (Action) {
        // Whichever user of a shared action is saved first numbers it; later ones find the number
        // set and refer to the same object.
        if (Action->ObjectNumber <= 0) Action->ObjectNumber = doc->GetNextObjectNumber();
        doc->WriteText("/A " + IntText(Action->ObjectNumber) + " 0 R");
    }
    doc->CloseDictionary();
    doc->EndObject();
}

// ---------------------------------------------------------------------------------------------

TPDFOutlineNode* TPDFOutlineNode::GetFirstChild() const
{
    // The first child is the one without a previous sibling, whatever its position in the vector,
    // so the links decide the order.
    for (auto* c : Children)
        if (!c->Prev) return c;
    return nullptr;
}

TPDFOutlineNode* TPDFOutlineNode::GetLastChild() const
{
    for (auto* c : Children)
        if (!c->Next) return c;
    return nullptr;
}

void TPDFOutlineNode::Save(TPDFDocument* doc, int rootNumber)
{
    doc->StartObject(ObjectNumber);
    if (Charset != 0) {
        const std::string hex = TextToUnicodeHex(Title, Charset);
        // The cipher key depends on the object number, so it must be the number of the object
        // being written.
        doc->WriteText("/Title <" + doc->Cipher().EncryptObjectHexString(hex, ObjectNumber) + ">");
    } else {
        doc->WriteText("/Title " + doc->TextString(Title, ObjectNumber));
    }
    if (doc->Version() >= v14) {
        if (Color)
            doc->WriteText("/C [" + FloatToPdfText((Color & 0xFF) / 255.0) + " " +
                           FloatToPdfText(((Color >> 8) & 0xFF) / 255.0) + " " +
                           FloatToPdfText(((Color >> 16) & 0xFF) / 255.0) + " ]");
        // The PDF flags have the two bits the other way round, italic 1 and bold 2: Style 1 gives
        // 2, Style 2 gives 1, and 3 stays 3.
        const int f = ((Style & 1) ? 2 : 0) + ((Style & 2) ? 1 : 0);
        if (f) doc->WriteText("/F " + IntText(f));
    }
    if (!Children.empty()) {
        // A negative count marks the item as closed: three children are written as -3 when not
        // expanded.
        doc->WriteText(std::string("/Count ") + (Expanded ? "" : "-") + IntText((long long)Children.size()));
        if (auto* c = GetFirstChild()) doc->WriteText("/First " + IntText(c->ObjectNumber) + " 0 R");
        if (auto* c = GetLastChild()) doc->WriteText("/Last " + IntText(c->ObjectNumber) + " 0 R");
    }
    // Parent, sibling and child numbers are written as they stand, so the whole tree must be
    // numbered before any node is saved.
    doc->WriteText("/Parent " + IntText(Parent ? Parent->ObjectNumber : rootNumber) + " 0 R");
    if (Next) doc->WriteText("/Next " + IntText(Next->ObjectNumber) + " 0 R");
    if (Prev) doc->WriteText("/Prev " + IntText(Prev->ObjectNumber) + " 0 R");
    if (Action) {
        if (Action->ObjectNumber <= 0) Action->ObjectNumber = doc->GetNextObjectNumber();
        doc->WriteText("/A " + IntText(Action->ObjectNumber) + " 0 R");
    }
    doc->CloseDictionary();
    doc->EndObject();
}

TPDFOutlineNode* TPDFOutlines::Add(TPDFOutlineNode* parent, const std::string& title, TPDFAction* action, int charset)
{
    auto node = std::make_unique<TPDFOutlineNode>();
    node->Title = title;
    node->Action = action;
    node->Charset = charset;
    node->Parent = parent;
    TPDFOutlineNode* last = nullptr;
    if (parent) {
        last = parent->GetLastChild();
    } else {
        // The current last sibling is found before the new node is stored; afterwards the new
        // node, also without a Next, would match too.
        for (auto& n : items_)
            if (!n->Parent && !n->Next) last = n.get();
    }
    if (last) {
        last->Next = node.get();
        node->Prev = last;
    }
    if (parent) parent->Children.push_back(node.get());
    items_.push_back(std::move(node));
    return items_.back().get();
}

void TPDFOutlines::Delete(TPDFOutlineNode* node)
{
    while (!node->Children.empty()) Delete(node->Children.front());
    // Joins the neighbours to each other before the node goes, so no sibling keeps a pointer to
    // it.
    if (node->Prev) node->Prev->Next = node->Next;
    if (node->Next) node->Next->Prev = node->Prev;
    if (node->Parent) {
        auto& ch = node->Parent->Children;
        ch.erase(std::remove(ch.begin(), ch.end(), node), ch.end());
    }
    // Destroys the node, so this comes after every use of its links. Its action is not deleted.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == node; }),
                 items_.end());
}

void TPDFOutlines::Clear()
{
    while (!items_.empty()) Delete(items_.front().get());
    // Each deletion takes a whole subtree with it, hence the loop on the front item rather than an
    // index.
    ObjectNumber = 0;
}

}  // namespace pdf
