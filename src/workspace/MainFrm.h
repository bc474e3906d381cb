#pragma once
// The main window of the bid workspace. One class; its handlers are spread by concern:
//   MainFrm.cpp              window, layout, start-up and shell events
//   MainFrmProjectList.cpp   the project list and the current project
//   MainFrmTrees.cpp         the trees from the server, currency test, saas tree routines
//   MainFrmTreeFiles.cpp     reading and writing the tree files
//   MainFrmSaas*.cpp         the saas steps; MainFrmEncryption.cpp the encryption commands
#include "workspace/LocalHttpServer.h"
#include "workspace/ProjectRows.h"
#include "workspace/RequestTreeView.h"
#include "workspace/ServerTrees.h"
#include "workspace/SaasSteps.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ITenderFileWs;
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
    bool IsTreeCurrent();
    void FillVolumeCombo();
    void ClearReviewMarks(const std::string& volumeId);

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
    QWidget* WebBrowser1 = nullptr;
    QWidget* WebBrowser2 = nullptr;
    QWidget* WebBrowser3 = nullptr;
    QStackedWidget* nb = nullptr;
    QWidget* Panel8 = nullptr;
    QTreeWidget* lvPages = nullptr;
    QWidget* Panel13 = nullptr;
    QWidget* Panel28 = nullptr;
    QLabel* imgEncrypt = nullptr;
    QWidget* PnlOCX = nullptr;
    QWidget* Panel9 = nullptr;
    QWidget* Panel26 = nullptr;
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

    bool showHandled_ = false;
    std::vector<TProjectRow> rows_;
    int currentRow_ = -1;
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
    // The one source of the encrypted state: TDM.EncryptedFlag, set with the tree tag.
    bool IsBidEncrypted() const;
    void SetBidEncrypted(bool encrypted);
    THRPTFrm* HRPTFrm() const { return hrptFrm_.get(); }
    // The HRPT frame on PnlOCX, created when the window has none; false when it cannot be.
    bool EnsureHrptFrame();

    // Values of the open project (the document mode reads the same ones).
    std::string CaType;
    std::string CaMinVersion;
    std::string CaServiceVersion;
    std::string WatermarkText;
    std::string GuideText;
    std::string UnderscorePackageFlag;
    int RebuildSummaryPdf = 0;
    int RebuildItemizedPdf = 0;
    std::string PricePageLoaded = "0";
    std::string PricePageUrl;
    std::string QuotePageUrl;
    int EnteredPage = 0;
    std::string StartPosition, EndPosition;
    int StartPositionNo = 0, EndPositionNo = 0;
    std::string BidFileHash, BackupBidHash;  // MD5 texts of the last encryption

    // What the saas steps need of the price pages; the browser layer fills these in.
    struct SaasPageHooks {
        std::function<void(const std::string& url)> navigatePricePage;  // WebBrowser2
        std::function<void(const std::string& html)> showReviewText;    // WebBrowser3
    } PageHooks;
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
    QWidget* Panel4 = nullptr;
    QWidget* Panel19 = nullptr;
    QWidget* Panel20 = nullptr;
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
    struct HrptDeleter {
        void operator()(THRPTFrm* frame) const;
    };
    std::unique_ptr<THRPTFrm, HrptDeleter> hrptFrm_;
    // --- end of saas mode -----------------------------------------------------------------
};
