#pragma once
// The main window of the bid workspace. One class; its handlers are spread by concern:
//   MainFrm.cpp              window, layout, start-up and shell events
//   MainFrmProjectList.cpp   the project list and the current project
//   MainFrmTrees.cpp         the trees from the server, currency test, saas tree routines
//   MainFrmTreeFiles.cpp     reading and writing the tree files
//   MainFrmDocumentMode.cpp  opening a project in the document mode, page rules
//   MainFrmSealFrames.cpp    the seal frame of the project's CA vendor on PnlOCX
//   MainFrmPricePage.cpp     the price page in WebBrowser2 and the offer files it gives
//   MainFrmOfferSeal.cpp     the offer PDFs, the QR code and the two seal nodes
//   MainFrmLocalServer.cpp   the local page server's handler and the preview timer
//   MainFrmSaas*.cpp         the saas steps; MainFrmEncryption.cpp the encryption commands
#include "offerpdf/OfferData.h"
#include "workspace/DocumentMode.h"
#include "workspace/LocalHttpServer.h"
#include "workspace/LocalPageHandler.h"
#include "workspace/ProjectRows.h"
#include "workspace/RequestTreeView.h"
#include "workspace/ServerTrees.h"
#include "workspace/SaasSteps.h"

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ITenderFileWs;
namespace bidfiles {
struct DocBidInput;
}
class QEvent;
namespace platform {
class Browser;
}
class TBJCAFrm;
class TFJCAFrm;
class THRPTFrm;
class TKTCAFrm;
class TSealFrame;
class QComboBox;
class QAction;
class QFileDialog;
class QLineEdit;
class QPushButton;
class THRPTFrm;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    // --- start-up and shell events (MainFrm.cpp)
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void ToolButton7Click();
    void ToolButton6Click();
    // Bound to no control: drops every key.
    static bool ComboBox1KeyPress(int key) { return true; }
    static bool IsPortInUse(int port) { return LocalHttpServer::IsPortInUse(port); }

    // --- project list (MainFrmProjectList.cpp)
    void lvClick();
    // The row the supplier chose (selected), or null; the list's focus row alone is none.
    QTreeWidgetItem* ChosenProjectItem() const;
    void lvCustomDrawSubItem(QTreeWidgetItem* item, const TProjectRow& row);
    // The row made current by the last selection, or null.
    const TProjectRow* CurrentRow() const;
    const std::vector<TProjectRow>& ProjectRows() const { return rows_; }

    // --- trees from the server (MainFrmTrees.cpp)
    void LoadEvaluationTree();
    void LoadResponseTree();
    TreeNode* AddRequestNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                             const std::string& requestTitle, const std::string& scoreRange);
    TreeNode* AddResponseNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                              const std::string& requestTitle, const std::string& importedOriginalFileName,
                              const std::string& importedFileName, const std::string& importedFileType,
                              const std::string& sealNeed, const std::string& actionType,
                              const std::string& scoreRange);
    TreeNode* AddReviewNode(const std::string& requestId, const std::string& caption, TreeNode* parent,
                            const std::string& requestTitle, const std::string& sealNeed,
                            const std::string& actionType, const std::string& scoreRange);
    // Current: the kept trees are used; Outdated: the tender changed; anything else: the
    // opening stops (the message was shown, or the program restarts).
    TreeCurrency IsTreeCurrent();
    void FillVolumeCombo();
    void ClearReviewMarks(const std::string& volumeId);

    // --- document mode (MainFrmDocumentMode.cpp)
    void lvDblClick();
    void btnBidMngClick();
    void btnPrjListClick();
    void pcChange();
    void fcShapeBtn2Click() {}
    // Shows a page of pc without the user's page rules.
    void showPage(int index);
    // The price page's browser in Panel26.
    platform::Browser& PricePageBrowser();

    // --- seal frames (MainFrmSealFrames.cpp): at most one per vendor, on PnlOCX
    // Keeps only the frame of TMainFrm.CaType, created when missing; false when it cannot be
    // loaded (the vendor's message was shown and the program ends).
    bool PlaceSealFrame();
    // Frees the BJCA, Kaite and FJCA frames: the saas mode shows the HRPT viewer alone.
    void freeOtherSealFrames();
    // The frame of TMainFrm.CaType, or null.
    TSealFrame* CurrentSealFrame() const;
    // Closes the frame's document and forgets its name.
    void CloseSealDocument(TSealFrame* frame);
    QPointer<TBJCAFrm> BJCAFrm;
    QPointer<THRPTFrm> HRPTFrm;
    QPointer<TKTCAFrm> KTCAFrm;
    QPointer<TFJCAFrm> FJCAFrm;

    // --- tree files (MainFrmTreeFiles.cpp); a reader returns false when the file is unusable
    bool LoadTreeFile();
    bool LoadSaasTreeFile();
    bool LoadSealTreeFile();
    bool LoadReviewTreeFile();
    void SaveTreeFile();
    void SaveSaasTreeFile();
    void SaveSealTreeFile();
    void SaveReviewTreeFile();
    void BuildSealTreeFile();
    void RemoveSealedId(const std::string& requestId);

    // The project's cache file of a kind in the program's data folder.
    std::filesystem::path ProjectFile(const std::string& kind) const;
    ProjectContext CurrentProject() const;
    ITenderFileWs& TenderService();

    // --- workspace values
    std::string LocalHttpPort;
    std::string TenderVersion;
    std::string BidforId;
    std::string NoEvaluationFlag;
    std::string PlatformName;
    std::string CaType;
    std::string WatermarkText;
    std::string CaMinVersion;
    std::string CaServiceVersion;
    std::string PdfConfigStatus;
    std::string PdfCountLimit;
    std::string GuideText;
    std::string EnvironmentVersion;
    std::string UnderscorePackageFlag;
    int RebuildSummaryPdf = 0;
    int RebuildItemizedPdf = 0;
    std::string PricePageLoaded;
    std::string PricePageUrl;
    int EnteredPage = 0;
    LocalHttpServer IdHTTPServer1;

    // --- controls, by their designer names
    QTabWidget* pc = nullptr;
    QTreeWidget* lv = nullptr;
    QLabel* lvCaption = nullptr;
    QStackedWidget* nbTree = nullptr;
    QTreeWidget* ListView1 = nullptr;
    TRequestTreeView* tv = nullptr;
    TRequestTreeView* TreeView1 = nullptr;
    TRequestTreeView* tvsaas = nullptr;
    TRequestTreeView* tvgz = nullptr;
    TRequestTreeView* tvpsx = nullptr;
    platform::Browser* WebBrowser1 = nullptr;
    platform::Browser* WebBrowser2 = nullptr;
    platform::Browser* WebBrowser3 = nullptr;
    QStackedWidget* nb = nullptr;
    QWidget* Panel8 = nullptr;
    QTreeWidget* lvPages = nullptr;
    QWidget* Panel13 = nullptr;
    QWidget* Panel28 = nullptr;
    QLabel* imgEncrypt = nullptr;
    QWidget* PnlOCX = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel20 = nullptr;
    QWidget* Panel9 = nullptr;
    QWidget* Panel26 = nullptr;
    QLabel* pnlTotal = nullptr;  // the package total of the form offer, under the price page
    QStackedWidget* nbyd = nullptr;
    QComboBox* fcpdf = nullptr;
    QTreeWidget* lvPagespsx = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnPrjList = nullptr;
    QToolButton* btnBidMng = nullptr;
    QToolButton* Pricesave = nullptr;
    QToolButton* PriceSeal = nullptr;
    QToolButton* RightButton1 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QToolButton* ToolButton7 = nullptr;
    QToolButton* fcShapeBtn2 = nullptr;
    QToolButton* fcShapeBtn3 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* btnSaasXY = nullptr;
    QToolButton* btnSaasydxy = nullptr;
    QToolButton* btnSaasGZ = nullptr;
    QToolButton* fcShapeBtn9 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QToolButton* ToolButton11 = nullptr;
    QLabel* Panel27 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QMenu* pmPages = nullptr;
    QMenu* pmEncrypt = nullptr;
    QMenu* pmListView1 = nullptr;
    QMenu* pmPagespsx = nullptr;
    QTimer* Timer1 = nullptr;

    // The button colour that marks a done step.
    static QColor clInfoBk();

    // --- price page, offer sealing, local page server
    // price page (MainFrmPricePage.cpp)
    void PricesaveClick();
    // After each load of WebBrowser2; loaded is false when the page could not be loaded.
    void WebBrowser2DocumentComplete(const std::string& url, bool loaded = true);
    // Gives the saved offer of the file back to the price page (only a JSON object).
    void PushPriceToPage(const std::filesystem::path& file);
    void Button3Click();
    // Draws the browser's view into a JPEG of the target size; every failure is ignored.
    static void GenerateJPEGfromBrowser(platform::Browser* browser, const std::filesystem::path& file, int sourceHeight,
                                        int sourceWidth, int targetHeight, int targetWidth);
    // Keys inside WebBrowser2 go to the page, never to a shortcut of the window.
    bool ApplicationMessage(QObject* receiver, QEvent* event);
    // offer sealing (MainFrmOfferSeal.cpp)
    void PriceSealClick();
    bool FetchQrCode(const std::filesystem::path& offerFile);
    // local page server and preview timer (MainFrmLocalServer.cpp)
    workspace::LocalPageAnswer IdHTTPServer1CommandGet(const workspace::LocalPageRequest& request);
    workspace::LocalPageHandler& PageHandler() { return *pageHandler_; }
    void Timer1Timer();

    std::string QuotePageUrl;
    int PriceSaved = 0;
    std::string ServiceKind;
    std::string MultiPriceKind;
    // How long the price page may take to answer a script.
    std::chrono::milliseconds PageScriptTimeout{15000};

private:
    // Before the first browser: the platform's own pages may reach the local server even when
    // the platform is served over plain http from a public address.
    void trustPlatformPages();
    void connectPriceHandlers();
    bool priceScriptsAllowed();
    void priceNodeShownAgain();
    bool previewBlocked() const;
    offerpdf::OfferContext offerContext() const;

    std::unique_ptr<workspace::LocalPageHandler> pageHandler_;
    bool previewRunning_ = false;   // the preview step is open (its box or a service call)
    bool returnPending_ = false;    // the browser is on its way back to the price page
    bool priceSaving_ = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    QWidget* buildProjectPage();
    QWidget* buildWorkPage();
    QWidget* buildReviewPage();
    void buildToolBars();
    void connectHandlers();
    void showProjectRows();
    void forgetCurrentProject();
    void colourButton(QToolButton* button);
    bool readTreeFile(TRequestTreeView* view, const std::string& kind, int fileKind, bool rootHandling,
                      bool readState);
    void writeTreeFile(TRequestTreeView* view, const std::string& kind, int fileKind, bool withState,
                       std::string* sealedIds = nullptr);
    void restartAfterServiceFault(const std::string& message);

    void movePanel(QWidget* panel, QWidget* into);
    bool checkCaVersion(const TProjectRow& row);

    bool showHandled_ = false;
    bool showPosted_ = false;
    bool settingPage_ = false;
    std::vector<TProjectRow> rows_;
    int currentRow_ = -1;
    QTreeWidgetItem* rowChangedTo_ = nullptr;
    std::unique_ptr<ITenderFileWs> tenderService_;

    // --- saas mode ------------------------------------------------------------------------
    // Steps (MainFrmSaasUpload.cpp, MainFrmSaasRespond.cpp, MainFrmSaasSeal.cpp), the
    // encryption commands and panel (MainFrmEncryption.cpp), their controls
    // (MainFrmSaasControls.cpp).
public:
    void btnSaasXYClick();
    void tvsaasChange();
    void saasinpdfClick();
    void saasdelpdfClick();
    void affixupClick();
    void affixdelClick();
    void affixnameClick();
    void btnSaasydxyClick();
    void tvpsxChange();
    void fcpdfChange();
    void BitBtn4Click();
    void BitBtn5Click();
    void MenuItem1Click();
    void lvPagespsxClick();
    bool FindIncompleteResponse(std::string& text) const;
    bool FindUnmarkedReview(std::string& text) const;
    void btnSaasGZClick();
    void tvgzChange();
    bool MarkSignedNode();
    bool MarkUnsignedNode();
    bool MarkSignedSealNode();
    bool MarkUnsignedSealNode();
    void RightButton1Click();
    void JMNEWClick();
    void jmoutpathMouseDown();
    void JMPathClick();
    void N2Click();
    void CXJMNEWClick();
    void EncryptSaasBid();
    // The document mode's bid encryption over the response tree tv.
    void EncryptBid();
    // The one source of the encrypted state: TDM.EncryptedFlag, set with the tree tag.
    bool IsBidEncrypted() const;
    void SetBidEncrypted(bool encrypted);
    // The HRPT frame (HRPTFrm) on PnlOCX with its signature events, created when the window
    // has none; false when it cannot be.
    bool EnsureHrptFrame();

    // Values of the open project that only the marks use.
    std::string StartPosition, EndPosition;
    int StartPositionNo = 0, EndPositionNo = 0;
    std::string BidFileHash, BackupBidHash;  // MD5 texts of the last encryption

    // Choosers of files and of the export folder; tests replace them.
    std::function<std::string(QFileDialog*)> FileChooser;
    std::function<std::filesystem::path()> ExportFolderChooser;
    // Handlers that show message boxes run inside this gate; the signature events and the
    // preview timer wait behind it.
    saas::HandlerGate SaasGate;

    QLabel* nodetext = nullptr;
    QLabel* saasintogz = nullptr;
    QPushButton* saasinpdf = nullptr;
    QPushButton* saasdelpdf = nullptr;
    QPushButton* affixup = nullptr;
    QPushButton* affixdel = nullptr;
    QLabel* affixname = nullptr;
    QFileDialog* OpenDialog2 = nullptr;
    QWidget* Panel19 = nullptr;
    QWidget* Panel22 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QAction* MenuItem1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* jmoutpath = nullptr;
    QPushButton* JMNEW = nullptr;
    QPushButton* JMPath = nullptr;
    QPushButton* CXJMNEW = nullptr;
    QToolButton* ButtonEllipse = nullptr;
    QAction* N2 = nullptr;

private:
    void buildSaasControls();
    void connectSaasHandlers();
    void saasHandler(const std::function<void()>& handler);
    void moveViewerInto(QWidget* host);
    void closeViewerDocument();
    void openInViewer(const std::string& path);
    // The item's document in the viewer; its seal tools off when it needs no seal.
    void showItemDocument(const TreeNode& n);
    bool addWatermarkOrFail();
    std::string chooseFile(QFileDialog* dialog);
    void showPanel28State();
    void hideItemButtons();
    // The selection's common part in the response and seal trees; null without a selection.
    TreeNode* showSelectedItem(TRequestTreeView* view);
    void markSealNode(bool sealed);
    void markDocumentNodes(bool sealed);
    void showReviewMarks(const std::string& markString);
    std::vector<std::string> reviewMarkRows() const;
    bidfiles::SaasBidInput saasBidInput() const;
    bidfiles::DocBidInput docBidInput() const;
    // --- end of saas mode -----------------------------------------------------------------

    // --- document view, marks and imported documents -------------------------------------
    // The selected node's page, the mark list and its buttons (MainFrmMarks.cpp); the outline
    // list of imported documents (MainFrmImport.cpp).
public:
    void tvChange();
    void BitBtn3Click();
    void BitBtn1Click();
    void N1Click();
    void lvPagesClick();
    void Button2Click();
    void ShowMarkPositions(const std::string& markString);
    void ShowMarkPages(const std::string& markString);
    void ListView1Click();
    void N3Click();
    // Drops every key typed in the list.
    static bool ListView1KeyPress(int key) { return true; }

    // The view styles of lvPages that Button2 switches.
    enum class ListStyle { SmallIcon, List };
    ListStyle lvPagesStyle = ListStyle::SmallIcon;

    QPushButton* BitBtn3 = nullptr;   // "标记开始位置"
    QPushButton* BitBtn1 = nullptr;   // "标记结束位置"
    QPushButton* BitBtn2 = nullptr;   // the hidden import button
    QPushButton* Button2 = nullptr;   // "切换模式"
    QLabel* Panel8Caption = nullptr;  // the caption shown on Panel8
    QAction* N1 = nullptr;            // "删除" of lvPages
    QAction* N3 = nullptr;            // "删除" of ListView1

private:
    void buildMarkControls();
    void connectMarkHandlers();
    // The frame of CaType: open (closing the last one, remembering the name), position, go-to,
    // the state of its seal tools; each does nothing without the frame.
    void openSealDocument(const std::string& path);
    bool sealPosition(std::string& text, int& number);
    void goToSealPosition(const std::string& position);
    void setSealTools(bool encrypted);
    std::vector<std::string> markRows() const;
    // Fills a mark list: a row per position, alternately with the start and the end caption.
    void fillMarkList(QTreeWidget* list, const std::string& markString, const char* startCaption,
                      const char* endCaption);
    void resetMarkButtons();
    // Prepares an offer-PDF seal node; false when its watermark failed.
    bool prepareOfferSealNode(TreeNode& node);
    void showPartNode(TreeNode& node);
    void showRequirementNode(TreeNode& node);
    void showPriceNode(TreeNode& node);
    std::vector<FileListEntry> fileListEntries() const;
    void writeFileList();
    void importDocument();
    void assignDocument(QTreeWidgetItem* entry);
    // Asks (是/否) before the document of a part with marks is replaced; true to go on.
    bool confirmDocumentReplaced(const TreeNode& part, bool marksCleared);
    // After a document-mode run: the selected node's document again in the viewer, or the
    // node the run refused for want of a seal, selected and shown.
    void showDocumentAfterRun(const std::string& unsealedRequestId);
    // Shows (and logs) why the chosen file cannot be imported; false when it can.
    bool refusedImport(const std::string& chosen);
    // Takes the copy of an import that failed after the copy out of the project folder again.
    void removeFailedCopy(const std::filesystem::path& copy);
    QTreeWidgetItem* tvShown_ = nullptr;  // the item tvChange last showed on a selection
    // --- end of document view, marks and imported documents ------------------------------
};
