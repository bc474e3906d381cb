#pragma once
// The device's PDF viewer: a tool bar over a page view that fills its host and draws the seals'
// stamps. The document is held in memory; changes (seals, watermarks) replace the bytes and
// reload the view.
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QBuffer;
class QPdfDocument;
class QToolBar;

namespace softca {

class PageView;

class SoftViewer : public QWidget {
    Q_OBJECT
public:
    explicit SoftViewer(QWidget* parent = nullptr);
    ~SoftViewer() override;

    // Loads the file after a bounded check of its structure; throws (a Chinese message naming
    // the file) when it cannot be read, is no PDF, is damaged or needs a password.
    void open(const std::string& path);
    void close();
    bool isOpen() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The document's bytes, read from the file the first time they are needed.
    const std::string& bytes() const;
    // The file on disk holds exactly what the view shows.
    bool showsSavedFile() const { return !path_.empty() && !dirty_ && savedPath_ == path_; }
    // Replaces the document's bytes (the view keeps its page); marks them unsaved.
    void setBytes(std::string bytes);
    // Writes the bytes to the path (atomically) unless that file already holds them.
    void saveTo(const std::string& path);
    // The file now holds the bytes.
    void markSaved()
    {
        savedPath_ = path_;
        dirty_ = false;
    }

    int pageCount() const;
    int currentPage() const;                 // from 0
    double currentOffset() const;            // points from the page top of the view's top edge
    double pageHeight(int page) const;       // points
    void goTo(int page, double offsetPoints);

    // Tool items by caption: state 2 hides, 0 disables, any other value shows and enables.
    QAction* addItem(const std::string& caption, std::function<void()> onTrigger);
    void setItemsState(const std::string& captions, int state);
    bool itemEnabled(const std::string& caption) const;
    bool itemVisible(const std::string& caption) const;
    // Numbered buttons: state 0 disables, any other value enables.
    QAction* addButton(int number, const std::string& caption, const QIcon& icon, std::function<void()> onTrigger);
    void setButtonsState(const std::string& numbers, int state);
    bool buttonEnabled(int number) const;
    QAction* button(int number) const;
    QAction* item(const std::string& caption) const;

    PageView* view() const { return view_; }

private:
    // Shows the file itself (read on demand) or, once changed, the bytes in memory.
    void loadFile(int keepPage);
    void load(int keepPage);
    void display(QIODevice& device, int keepPage);

    QToolBar* tools_ = nullptr;
    PageView* view_ = nullptr;
    QPdfDocument* document_ = nullptr;
    std::unique_ptr<QIODevice> device_;
    std::string path_;
    mutable std::string bytes_;
    mutable bool loaded_ = false;
    std::string savedPath_;
    bool dirty_ = false;
    std::map<std::string, QAction*> items_;
    std::map<int, QAction*> buttons_;
};

}  // namespace softca
