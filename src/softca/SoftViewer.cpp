#include "softca/SoftViewer.h"

#include "platform/atomic_file.h"
#include "platform/pdf_structure.h"
#include "platform/text_file.h"
#include "softca/PageView.h"
#include "softca/PdfUpdate.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QPdfDocument>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace softca {

namespace {
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(sep, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}
}  // namespace

SoftViewer::SoftViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tools_ = new QToolBar(this);
    tools_->setObjectName("tools");
    view_ = new PageView(this);
    view_->setObjectName("view");
    document_ = new QPdfDocument(this);
    view_->setDocument(document_);
    layout->addWidget(tools_);
    layout->addWidget(view_, 1);

    addItem("上一页", [this] {
        if (currentPage() > 0) goTo(currentPage() - 1, 0);
    });
    addItem("下一页", [this] {
        if (currentPage() + 1 < pageCount()) goTo(currentPage() + 1, 0);
    });
    addItem("适合宽度", [this] { view_->setZoom(PageView::Zoom::FitToWidth); });
    addItem("适合页面", [this] { view_->setZoom(PageView::Zoom::FitInView); });
}

SoftViewer::~SoftViewer()
{
    view_->setDocument(nullptr);
    document_->close();
}

void SoftViewer::open(const std::string& path)
{
    // Looked at first, with a bounded reader: the viewer's own load can spin for ever on a
    // page tree that loops. The document shown so far stays when the file is refused.
    const platform::PdfCheck check = platform::checkPdfFile(std::filesystem::u8path(path));
    if (!check.ok())
        throw std::runtime_error("“" + path + "”" + platform::pdfRefusalReason(check.verdict) + "，无法打开！");
    path_ = path;
    bytes_.clear();
    loaded_ = false;
    dirty_ = false;
    try {
        loadFile(0);
    } catch (...) {
        close();
        throw;
    }
    markSaved();
}

void SoftViewer::close()
{
    document_->close();
    device_.reset();
    path_.clear();
    bytes_.clear();
    loaded_ = false;
    savedPath_.clear();
    dirty_ = false;
}

void SoftViewer::setBytes(std::string bytes)
{
    const int page = currentPage();
    bytes_ = std::move(bytes);
    loaded_ = true;
    dirty_ = true;
    load(page);
}

void SoftViewer::saveTo(const std::string& path)
{
    if (path.empty()) throw std::runtime_error("no file to save to");
    if (!dirty_ && path == savedPath_) return;
    platform::writeFileAtomic(path, bytes());
    if (path == path_) markSaved();
}

const std::string& SoftViewer::bytes() const
{
    if (!loaded_ && !path_.empty()) {
        bytes_ = platform::readFileBytes(path_);
        loaded_ = true;
    }
    return bytes_;
}

void SoftViewer::loadFile(int keepPage)
{
    // A sealed file is drawn from its bytes, with its stamps shown.
    bool sealed = false;
    try {
        sealed = pdf::countSignatures(path_) > 0;
    } catch (const std::exception&) {
    }
    if (sealed) {
        load(keepPage);
        return;
    }
    auto file = std::make_unique<QFile>(QString::fromStdString(path_));
    if (!file->open(QIODevice::ReadOnly)) throw std::runtime_error("“" + path_ + "”无法读取，无法打开！");
    display(*file, keepPage);
    device_ = std::move(file);
}

void SoftViewer::load(int keepPage)
{
    QByteArray shown(bytes().data(), static_cast<qsizetype>(bytes().size()));
    pdf::showStampsAsAnnotations(shown.data(), static_cast<size_t>(shown.size()));
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(shown);
    buffer->open(QIODevice::ReadOnly);
    display(*buffer, keepPage);
    device_ = std::move(buffer);
}

void SoftViewer::display(QIODevice& device, int keepPage)
{
    document_->close();
    document_->load(&device);
    if (document_->status() == QPdfDocument::Status::Error) {
        document_->close();
        throw std::runtime_error("PDF文档无法显示！");
    }
    goTo(std::min(keepPage, std::max(0, pageCount() - 1)), 0);
}

int SoftViewer::pageCount() const { return document_->pageCount(); }

int SoftViewer::currentPage() const
{
    if (pageCount() <= 0) return 0;
    return std::max(0, view_->page());
}

double SoftViewer::pageHeight(int page) const
{
    const QSizeF size = document_->pagePointSize(page);
    return size.height() > 0 ? size.height() : 842.0;
}

double SoftViewer::currentOffset() const
{
    const QScrollBar* bar = view_->verticalScrollBar();
    const double total = static_cast<double>(bar->maximum()) + bar->pageStep();
    if (total <= 0 || bar->maximum() <= 0) return 0;
    return pageHeight(currentPage()) * bar->value() / total;
}

void SoftViewer::goTo(int page, double offsetPoints)
{
    if (pageCount() <= 0) return;
    page = std::clamp(page, 0, pageCount() - 1);
    view_->setPage(page);
    QScrollBar* bar = view_->verticalScrollBar();
    const double total = static_cast<double>(bar->maximum()) + bar->pageStep();
    if (bar->maximum() > 0) bar->setValue(static_cast<int>(std::lround(offsetPoints / pageHeight(page) * total)));
}

QAction* SoftViewer::addItem(const std::string& caption, std::function<void()> onTrigger)
{
    auto it = items_.find(caption);
    if (it != items_.end()) return it->second;
    QAction* a = tools_->addAction(QString::fromStdString(caption));
    a->setObjectName(QString::fromStdString(caption));
    connect(a, &QAction::triggered, this, [f = std::move(onTrigger)] {
        if (f) f();
    });
    items_[caption] = a;
    return a;
}

void SoftViewer::setItemsState(const std::string& captions, int state)
{
    for (const auto& caption : split(captions, ';')) {
        QAction* a = item(caption);
        if (!a) a = addItem(caption, nullptr);
        a->setVisible(state != 2);
        a->setEnabled(state != 0 && state != 2);
    }
}

bool SoftViewer::itemEnabled(const std::string& caption) const
{
    QAction* a = item(caption);
    return a && a->isEnabled();
}

bool SoftViewer::itemVisible(const std::string& caption) const
{
    QAction* a = item(caption);
    return a && a->isVisible();
}

QAction* SoftViewer::item(const std::string& caption) const
{
    auto it = items_.find(caption);
    return it == items_.end() ? nullptr : it->second;
}

QAction* SoftViewer::addButton(int number, const std::string& caption, const QIcon& icon,
                               std::function<void()> onTrigger)
{
    QAction* a = tools_->addAction(icon, QString::fromStdString(caption));
    a->setObjectName(QString::number(number));
    connect(a, &QAction::triggered, this, [f = std::move(onTrigger)] {
        if (f) f();
    });
    if (auto old = buttons_.find(number); old != buttons_.end()) {
        tools_->removeAction(old->second);
        old->second->deleteLater();
    }
    buttons_[number] = a;
    return a;
}

void SoftViewer::setButtonsState(const std::string& numbers, int state)
{
    for (const auto& n : split(numbers, ';')) {
        try {
            if (QAction* a = button(std::stoi(n))) a->setEnabled(state != 0);
        } catch (const std::exception&) {
        }
    }
}

bool SoftViewer::buttonEnabled(int number) const
{
    QAction* a = button(number);
    return a && a->isEnabled();
}

QAction* SoftViewer::button(int number) const
{
    auto it = buttons_.find(number);
    return it == buttons_.end() ? nullptr : it->second;
}

}  // namespace softca
