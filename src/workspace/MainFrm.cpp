/*
 * Builds the client's main window in code and handles its start, first showing and closing. The
 * constructor creates the widgets, connects their signals and has FormCreate() start the local
 * page server; the first showing posts FormShow(), which reads the settings and fills the project
 * list. The widget pointers set while building are shared by the later methods, so building comes
 * first. The list, rows_ and currentRow_ describe the same rows and are reset together.
 */
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "services/DataModule.h"
#include "services/TenderFileWs.h"
#include "shell/windows/SyssetForm.h"
#include "workspace/ExportSwap.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so that it can be created, named and stored in one
// expression. The name has a use beyond lookup: a style sheet selector such as QLabel#imgEncrypt
// finds the widget by it.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QWidget* panel(const char* name, QWidget* parent = nullptr)
{
    return named(new QWidget(parent), name);
}

// An embedded browser whose view carries the control's name.
platform::Browser* browserView(const char* name, QWidget* parent)
{
    auto* b = new platform::Browser(parent);
    b->setObjectName(QString::fromUtf8(name));
    b->widget()->setObjectName(QString::fromUtf8(name));
    // Keeps the layouts and the splitter from squeezing the view to nothing.
    b->widget()->setMinimumSize(100, 80);
    return b;
}

// A tree widget set up as a flat, read-only table: no branch marks, whole rows selected one at a
// time. The number of headers sets the number of columns.
QTreeWidget* reportView(const char* name, const QStringList& headers)
{
    auto* view = named(new QTreeWidget, name);
    view->setRootIsDecorated(false);
    view->setHeaderLabels(headers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

}  // namespace

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MainFrm");
    setWindowTitle(QStringLiteral("投标客户端"));
    // Closing only hides the window, so it can be shown again and its members stay valid; deleting
    // it is left to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    trustPlatformPages();
    // Must come before connectHandlers(), which connects the widgets through the pointers set
    // here.
    buildLayout();
    connectHandlers();
    buildSaasControls();
    buildMarkControls();
    // Maximised; without a window manager nobody honours that state, so the work area is the
    // window's own size too.
    if (QScreen* shown = screen()) setGeometry(shown->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    // Comes last because it writes to the status bar that buildLayout() made.
    platform::guarded([this] { FormCreate(); });
}

TMainFrm::~TMainFrm()
{
    // FormClose: the server ends with the window.
    IdHTTPServer1.stop();
}

QColor TMainFrm::clInfoBk()
{
    return QColor(0xFF, 0xFF, 0xE1);
}

// The pages are built before the context menus: the loop further down uses lvPages, ListView1 and
// lvPagespsx, which the page builders create.
void TMainFrm::buildLayout()
{
    buildToolBars();

    // The order of the tabs gives the page numbers: 0 is the project list, 1 the bid, 2 the marks.
    // FormShow() opens 0 and ToolButton6Click() tests for 1, so a tab put in between would shift
    // what they mean.
    pc = named(new QTabWidget, "pc");
    pc->addTab(buildProjectPage(), QStringLiteral("项目主页"));
    pc->addTab(buildWorkPage(), QStringLiteral("投标管理"));
    pc->addTab(buildReviewPage(), QStringLiteral("应答标记"));

    auto* central = panel("Panel1");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel27 = named(new QLabel(QStringLiteral("项目主页")), "Panel27");
    Panel27->setAlignment(Qt::AlignCenter);
    // The encrypted sign beside the step, seen in both modes and on every page of a project:
    // the red sign the messages tell the supplier to right-click.
    auto* stepRow = new QHBoxLayout;
    stepRow->setContentsMargins(8, 4, 8, 4);
    stepRow->addWidget(Panel27, 1);
    imgEncrypt = named(new QLabel(QStringLiteral("已加密")), "imgEncrypt");
    imgEncrypt->setStyleSheet(QStringLiteral("QLabel#imgEncrypt { color: white; background-color: #d0021b; "
                                             "border-radius: 4px; padding: 3px 12px; font-weight: bold; }"));
    imgEncrypt->setToolTip(QStringLiteral("右击撤销加密"));
    imgEncrypt->setVisible(false);
    stepRow->addWidget(imgEncrypt);
    layout->addLayout(stepRow);
    // The only stretch in this layout, so the tabs take the spare height and the step row keeps
    // its own.
    layout->addWidget(pc, 1);
    setCentralWidget(central);

    auto* bar = named(new QStatusBar, "StatusBar1");
    StatusPanel0 = named(new QLabel, "StatusPanel0");
    StatusPanel0->setFixedWidth(300);
    StatusPanel1 = named(new QLabel, "StatusPanel1");
    StatusPanel1->setMinimumWidth(50);
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1, 1);
    setStatusBar(bar);

    OpenDialog1 = named(new QFileDialog(this), "OpenDialog1");
    // The filter goes by the file's extension only and says nothing of its content.
    OpenDialog1->setNameFilter(QStringLiteral("PDF 格式投标文件 (*.pdf)"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);

    pmPages = named(new QMenu(this), "pmPages");
    pmEncrypt = named(new QMenu(this), "pmEncrypt");
    pmListView1 = named(new QMenu(this), "pmListView1");
    pmPagespsx = named(new QMenu(this), "pmPagespsx");
    for (const auto& pair : {std::pair<QWidget*, QMenu*>{lvPages, pmPages}, {imgEncrypt, pmEncrypt},
                             {ListView1, pmListView1}, {lvPagespsx, pmPagespsx}}) {
        QWidget* view = pair.first;
        QMenu* menu = pair.second;
        // Qt emits customContextMenuRequested only under this policy. The slot copies both
        // pointers, because pair is gone after each turn of the loop.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, menu, [view, menu](const QPoint& pos) {
            // The menus are created without entries here; one that is still empty is not opened.
            if (!menu->isEmpty()) menu->popup(view->mapToGlobal(pos));
        });
    }

    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    Timer1->start();
}

void TMainFrm::buildToolBars()
{
    auto button = [](QToolBar* bar, const char* name, const char* caption) {
        auto* b = named(new QToolButton, name);
        b->setText(QString::fromUtf8(caption));
        b->setAutoFillBackground(true);
        // The bar takes ownership of the button and wraps it in an action of its own, which the
        // hiding loop below looks up again with widgetForAction().
        bar->addWidget(b);
        return b;
    };
    ToolBar1 = named(new QToolBar, "ToolBar1");
    ToolBar1->setMovable(false);
    btnPrjList = button(ToolBar1, "btnPrjList", "项目主页");
    btnBidMng = button(ToolBar1, "btnBidMng", "标书应答  ");
    Pricesave = button(ToolBar1, "Pricesave", "报价保存  ");
    PriceSeal = button(ToolBar1, "PriceSeal", "报价盖章");
    fcShapeBtn2 = button(ToolBar1, "fcShapeBtn2", "标书盖章  ");
    fcShapeBtn3 = button(ToolBar1, "fcShapeBtn3", "标书上传  ");
    RightButton1 = button(ToolBar1, "RightButton1", "标书加密  ");
    ToolButton6 = button(ToolBar1, "ToolButton6", "系统设置");
    ToolButton7 = button(ToolBar1, "ToolButton7", " 退出系统 ");
    // A tool bar hides a button through its action.
    for (QToolButton* hidden : {fcShapeBtn2, fcShapeBtn3})
        for (QAction* a : ToolBar1->actions())
            if (ToolBar1->widgetForAction(a) == hidden) a->setVisible(false);
    addToolBar(ToolBar1);

    // The second of two bars for the same window. FormShow() hides ToolBar1 and shows this one.
    ToolBar2 = named(new QToolBar, "ToolBar2");
    ToolBar2->setMovable(false);
    ToolButton4 = button(ToolBar2, "ToolButton4", "项目主页");
    btnSaasXY = button(ToolBar2, "btnSaasXY", "上传文件  ");
    btnSaasydxy = button(ToolBar2, "btnSaasydxy", "响应  ");
    btnSaasGZ = button(ToolBar2, "btnSaasGZ", "盖章");
    fcShapeBtn9 = button(ToolBar2, "fcShapeBtn9", "标书加密  ");
    ToolButton9 = button(ToolBar2, "ToolButton9", "系统设置");
    ToolButton11 = button(ToolBar2, "ToolButton11", " 退出系统 ");
    addToolBar(ToolBar2);
}

QWidget* TMainFrm::buildProjectPage()
{
    auto* page = panel("TabSheet1");
    auto* layout = new QVBoxLayout(page);
    lvCaption = named(new QLabel(QStringLiteral("请根据列表中的项目，点击“标书应答”或“上传文件”")), "lvCaption");
    layout->addWidget(lvCaption);
    lv = reportView("lv", {QStringLiteral("项目名称"), QStringLiteral("包号"), QStringLiteral("招标编号"),
                           QStringLiteral("采购方式"), QStringLiteral("投标截止时间"), QStringLiteral("采购文件版本")});
    // One width for each of the six headers above, in the same order. A new column needs a width
    // here and a higher loop bound.
    const int widths[] = {300, 200, 200, 150, 150, 180};
    for (int i = 0; i < 6; ++i) lv->setColumnWidth(i, widths[i]);
    layout->addWidget(lv, 1);
    return page;
}

QWidget* TMainFrm::buildWorkPage()
{
    auto* page = panel("TabSheet2");
    auto* splitter = named(new QSplitter(Qt::Horizontal), "Splitter1");

    // The left side of the page. The order of the addWidget() calls gives the indexes: v5 is 0,
    // saas 1, gz 2; a page inserted between would move the later ones.
    nbTree = named(new QStackedWidget, "nbTree");
    auto* v5 = panel("v5");
    auto* v5Layout = new QVBoxLayout(v5);
    ListView1 = reportView("ListView1", {QStringLiteral("投标文件")});
    // Hidden for the price node, the list keeps its room: the tree stays under the mouse.
    QSizePolicy keepsRoom = ListView1->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    ListView1->setSizePolicy(keepsRoom);
    tv = new TRequestTreeView("tv");
    WebBrowser1 = browserView("WebBrowser1", v5);
    TreeView1 = new TRequestTreeView("TreeView1");
    TreeView1->setVisible(false);
    v5Layout->addWidget(ListView1);
    // Of the spare height the tree gets two parts and the browser below it one; the two lists
    // without a factor claim no share.
    v5Layout->addWidget(tv, 2);
    v5Layout->addWidget(WebBrowser1->widget(), 1);
    v5Layout->addWidget(TreeView1);
    nbTree->addWidget(v5);
    // The layout made for this panel needs no variable: a layout constructed with a widget is
    // installed on it and owned by it, and adding tvsaas makes the tree a child of the panel.
    auto* saas = panel("saas");
    tvsaas = new TRequestTreeView("tvsaas");
    (new QVBoxLayout(saas))->addWidget(tvsaas);
    nbTree->addWidget(saas);
    auto* gz = panel("gz");
    tvgz = new TRequestTreeView("tvgz");
    (new QVBoxLayout(gz))->addWidget(tvgz);
    nbTree->addWidget(gz);

    // The right side of the page, indexed in the same way: doc is 0, price 1, affix 2.
    nb = named(new QStackedWidget, "nb");
    auto* doc = panel("doc");
    auto* docLayout = new QVBoxLayout(doc);
    Panel8 = panel("Panel8");
    auto* marks = new QVBoxLayout(Panel8);
    lvPages = reportView("lvPages", {QStringLiteral("位置")});
    marks->addWidget(lvPages);
    Panel13 = panel("Panel13");
    // Installed empty; it belongs to Panel13 and can be reached through Panel13->layout() to add
    // controls.
    new QHBoxLayout(Panel13);
    Panel28 = panel("Panel28");
    new QHBoxLayout(Panel28);
    PnlOCX = panel("PnlOCX");
    docLayout->addWidget(Panel8);
    docLayout->addWidget(Panel13);
    docLayout->addWidget(Panel28);
    Panel4 = panel("Panel4");
    (new QVBoxLayout(Panel4))->addWidget(PnlOCX);
    // Takes the height that the panels above leave, so the document area grows with the window.
    docLayout->addWidget(Panel4, 1);
    nb->addWidget(doc);
    auto* price = panel("price");
    Panel9 = panel("Panel9");
    Panel26 = panel("Panel26");
    WebBrowser2 = browserView("WebBrowser2", Panel26);
    (new QVBoxLayout(Panel26))->addWidget(WebBrowser2->widget());
    auto* priceLayout = new QVBoxLayout(Panel9);
    priceLayout->addWidget(Panel26, 1);
    pnlTotal = named(new QLabel, "pnlTotal");
    pnlTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlTotal->setVisible(false);  // shown with a total
    priceLayout->addWidget(pnlTotal);
    (new QVBoxLayout(price))->addWidget(Panel9);
    nb->addWidget(price);
    auto* affix = panel("affix");
    (new QVBoxLayout(affix))->addStretch(1);
    nb->addWidget(affix);

    splitter->addWidget(nbTree);
    splitter->addWidget(nb);
    // Index 1 is nb, the second widget added: extra width goes to the right side rather than to
    // the trees.
    splitter->setStretchFactor(1, 2);
    (new QVBoxLayout(page))->addWidget(splitter);
    return page;
}

// The tree and the item's text share the left side at two to one in height, and the marks fill the
// right. The factors 1 and 2 at the end give the right side about two thirds of the width, as far
// as the minimum sizes allow.
QWidget* TMainFrm::buildReviewPage()
{
    auto* page = panel("TabSheet3");
    auto* layout = new QHBoxLayout(page);
    tvpsx = new TRequestTreeView("tvpsx");
    // The review item's text from the server, under the review tree.
    auto* items = panel("reviewItems");
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    WebBrowser3 = browserView("WebBrowser3", items);
    itemsLayout->addWidget(tvpsx, 2);
    itemsLayout->addWidget(WebBrowser3->widget(), 1);
    nbyd = named(new QStackedWidget, "nbyd");
    auto* marks = panel("Panel19");
    auto* marksLayout = new QVBoxLayout(marks);
    fcpdf = named(new QComboBox, "fcpdf");
    lvPagespsx = reportView("lvPagespsx", {QStringLiteral("位置")});
    marksLayout->addWidget(fcpdf);
    marksLayout->addWidget(lvPagespsx, 1);
    Panel20 = panel("Panel20");
    new QVBoxLayout(Panel20);
    marksLayout->addWidget(Panel20, 2);
    nbyd->addWidget(marks);
    layout->addWidget(items, 1);
    layout->addWidget(nbyd, 2);
    return page;
}

void TMainFrm::connectHandlers()
{
    // Binds a button to a member function. The handler pointer is copied into the slot, because
    // this lambda's parameter no longer exists when the button is clicked.
    auto on = [this](QToolButton* b, void (TMainFrm::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    // Buttons of the same caption on the two bars share one handler.
    on(ToolButton6, &TMainFrm::ToolButton6Click);
    on(ToolButton9, &TMainFrm::ToolButton6Click);
    on(btnBidMng, &TMainFrm::btnBidMngClick);
    on(btnPrjList, &TMainFrm::btnPrjListClick);
    on(ToolButton4, &TMainFrm::btnPrjListClick);
    on(fcShapeBtn2, &TMainFrm::fcShapeBtn2Click);
    on(ToolButton7, &TMainFrm::ToolButton7Click);
    on(ToolButton11, &TMainFrm::ToolButton7Click);
    // Every change of the selected row makes it current, by mouse or by keyboard. The row the
    // list only points at (as when it takes the focus) is no choice of the supplier's.
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* chosen = ChosenProjectItem();
        // Noted before lvClick() runs, so that the itemClicked signal of the same mouse click can
        // tell that the row was dealt with. It is null when nothing is selected.
        rowChangedTo_ = chosen;
        if (chosen) platform::guarded([this] { lvClick(); });
    });
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { platform::guarded([this] { lvDblClick(); }); });
    connect(pc, &QTabWidget::currentChanged, this, [this] {
        // Page changes made while settingPage_ is set do not run pcChange().
        if (!settingPage_) platform::guarded([this] { pcChange(); });
    });
    // A click on the row already selected makes it current again when that was refused before;
    // the click that changed the selection was handled above.
    connect(lv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Say row 0 is current and row 2 is clicked: the selection change calls lvClick(), and
        // this click finds it handled and clears the note. If row 2 was refused, currentRow_ is
        // still 0, so a second click on it finds 2 != 0 and calls lvClick() again.
        const bool handled = item == rowChangedTo_;
        rowChangedTo_ = nullptr;
        if (item && !handled && item->data(0, Qt::UserRole).toInt() != currentRow_)
            platform::guarded([this] { lvClick(); });
    });
    connectPriceHandlers();
}

// Starts the local server and passes its port on. When no port can be bound, the client is told to
// quit and the steps after that are skipped.
void TMainFrm::FormCreate()
{
    if (!IdHTTPServer1.start()) {
        platform::showMessage("启动失败,检查是否已经打开了客户端程序，请全部关闭后重新登入！");
        platform::AppControl::instance().quit(0);
        return;
    }
    // The port is known only after start(), which may have passed over ports in use. The page
    // handler needs the same number, because it compares the Host header of each request with it.
    LocalHttpPort = std::to_string(IdHTTPServer1.port());
    PageHandler().setPort(IdHTTPServer1.port());
    if (DM) StatusPanel0->setText(QString::fromStdString(DM->UserDisplayName));
    // An export a run was replacing when the client ended is put right before anything else.
    if (DM && !DM->AppDir().empty()) bidfiles::RecoverExportFolders(DM->AppDir() / "data");
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and are no first showing. showPosted_ keeps a second showing from queuing the call
    // twice; showHandled_ ends the matter once the list has been filled.
    if (event->spontaneous() || showHandled_ || showPosted_) return;
    // Once the window is on the screen: the list's service call may take a while.
    showPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before FormShow() runs: if that returns early or fails, showHandled_ is
            // still false and the next showing posts the call again.
            showPosted_ = false;
            if (!showHandled_) platform::guarded([this] { FormShow(); });
        },
        Qt::QueuedConnection);
}

// May run more than once, since showHandled_ is set only after the rows are shown. It therefore
// empties the list and its state before filling them, and reads the settings again each time.
void TMainFrm::FormShow()
{
    ToolBar1->setVisible(false);
    ToolBar2->setVisible(true);

    const auto config = platform::programFolder() / "PathConfig.cfg";
    std::error_code ec;
    // With ec this does not throw; a path that cannot be examined counts as absent and leads to
    // the settings dialog.
    if (std::filesystem::exists(config, ec)) {
        const auto lines = platform::readLines(config);
        DM->BidStorePath = platform::lineAt(lines, 0);
        // A file with a single line leaves the flag as it was. Any text other than exactly "true"
        // switches it off.
        if (lines.size() > 1) DM->AutoDeleteOldBids = lines[1] == "true";
    } else {
        platform::showMessage("未设置投标文件存放路径，请先设置！");
        TSyssetForm settings(this);
        platform::AppControl::instance().execModal(settings);
    }

    showPage(0);
    lv->clear();
    rows_.clear();
    // No row is current; a row number in an item is 0 or more and so differs from this.
    currentRow_ = -1;

    const auto dataFolder = DM->AppDir() / "data";
    // The service call is handed over as a function together with the cache's folder, so
    // FetchProjectList() can fall back on the cache when the call fails. The result says which of
    // these happened.
    const ProjectListSource source = FetchProjectList(
        [this] { return TenderService().getTenderList(DM->UserId, DM->AccessToken); }, dataFolder);
    if (source.serviceFailed) {
        // The platform's own word when it gave one; the cache stands in for its answer.
        platform::showMessage(source.platformMessage.empty() ? "无法访问Sarvenn平台服务!将加载本地缓存数据。"
                                                             : source.platformMessage);
        if (source.unavailable) return;  // the list is tried again at the next showing
    }
    rows_ = ProjectRowsFromAnswer(source.answer);
    showProjectRows();

    // Set only here, so that the return above leaves the list to be loaded at the next showing.
    showHandled_ = true;
    WebBrowser1->navigate("about:blank");
    WebBrowser3->navigate("about:blank");
}

// Any reply other than Ok keeps the window open.
bool TMainFrm::FormCloseQuery()
{
    return platform::messageBox("确定要退出系统吗？", "消息", platform::Buttons::OkCancel,
                                platform::Icon::Information) == platform::Reply::Ok;
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // Starts as false, so a question that fails inside guarded() leaves the window open instead of
    // closing it unasked.
    bool close = false;
    platform::guarded([&] { close = FormCloseQuery(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

void TMainFrm::ToolButton7Click()
{
    // Goes through closeEvent(), so this button asks the same question as the window's own close
    // button.
    close();
}

void TMainFrm::ToolButton6Click()
{
    // Page 1 is the bid page. The settings include the folder where bids are stored, so they are
    // changed only from outside it.
    if (pc->currentIndex() == 1) {
        platform::showMessage("标书应答界面不得修改系统设置,请切换到项目主页修改！");
        return;
    }
    TSyssetForm settings(this);
    platform::AppControl::instance().execModal(settings);
}

ITenderFileWs& TMainFrm::TenderService()
{
    // Created from DM->HTTPRIO1 at the first use, so DM must be set by then; later calls return
    // the same object.
    if (!tenderService_) tenderService_ = GetITenderFileWs(DM->HTTPRIO1);
    return *tenderService_;
}
