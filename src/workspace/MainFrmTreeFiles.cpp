// The tree files of the open project: readers into and writers from the four trees.
#include "workspace/MainFrm.h"

#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "workspace/TreeFiles.h"

#include <QLabel>
#include <QToolButton>

// Moves the four trees between their views and the project's files. All loads go through
// readTreeFile and all plain saves through writeTreeFile; the small methods around them fix the
// view, file suffix and format. The document and saas trees share the suffix ".tree" but differ in
// format, so a file must be read with the kind it was written with.
void TMainFrm::colourButton(QToolButton* button)
{
    QPalette p = button->palette();
    p.setColor(QPalette::Button, clInfoBk());
    button->setPalette(p);
}

// An empty file shows a message yet counts as success; only an invalid one returns false. Both
// skip the root handling, and the view is rebuilt in each case.
bool TMainFrm::readTreeFile(TRequestTreeView* view, const std::string& kind, int fileKind, bool rootHandling,
                            bool readState)
{
    const TreeFileRead read = ReadTreeFile(ProjectFile(kind), TreeFileKind(fileKind), view->Nodes, readState);
    view->Rebuild();
    if (read.status == TreeFileRead::Empty) {
        platform::showMessage("nil");
        return true;
    }
    if (read.status == TreeFileRead::Invalid) {
        if (!read.detail.empty()) DM->WriteLog("error:" + read.detail);
        platform::showMessage(read.error);
        return false;
    }
    if (rootHandling) {
        BidforId = read.bidforId;
        // Tag drives the display in steps: 1 or 2 colours only btnBidMng, while 3 also shows the
        // encrypted image, sets the flag and colours RightButton1.
        if (view->Nodes.Tag > 0) colourButton(btnBidMng);
        if (view->Nodes.Tag > 2) {
            imgEncrypt->setVisible(true);
            DM->SetEncryptedFlag("1");
            colourButton(RightButton1);
        }
    }
    return true;
}

bool TMainFrm::LoadTreeFile()
{
    return readTreeFile(tv, ".tree", int(TreeFileKind::Document), true, true);
}

bool TMainFrm::LoadSaasTreeFile()
{
    return readTreeFile(tvsaas, ".tree", int(TreeFileKind::Saas), true, true);
}

// Root handling is off, so loading the seal tree leaves BidforId and the encrypted flag as they
// were.
bool TMainFrm::LoadSealTreeFile()
{
    return readTreeFile(tvgz, ".treegz", int(TreeFileKind::Saas), false, true);
}

bool TMainFrm::LoadReviewTreeFile()
{
    return readTreeFile(tvpsx, ".treepsx", int(TreeFileKind::Review), false, false);
}

// The header state stays unset unless withState is true, which is how the review tree is written
// without one.
void TMainFrm::writeTreeFile(TRequestTreeView* view, const std::string& kind, int fileKind, bool withState,
                             std::string* sealedIds)
{
    TreeFileHeader header{platform::programFile().string(), std::nullopt, BidforId};
    if (withState) header.state = view->Nodes.Tag;
    WriteTreeFile(ProjectFile(kind), TreeFileKind(fileKind), view->Nodes, header, sealedIds);
}

void TMainFrm::SaveTreeFile()
{
    writeTreeFile(tv, ".tree", int(TreeFileKind::Document), true);
}

void TMainFrm::SaveSaasTreeFile()
{
    writeTreeFile(tvsaas, ".tree", int(TreeFileKind::Saas), true);
}

// Writing the tree also collects the sealed ids, which then go to .gzinfo, so the two files agree
// after each save.
void TMainFrm::SaveSealTreeFile()
{
    std::string sealed;
    writeTreeFile(tvgz, ".treegz", int(TreeFileKind::Saas), true, &sealed);
    WriteGzInfo(ProjectFile(".gzinfo"), sealed);
}

void TMainFrm::SaveReviewTreeFile()
{
    writeTreeFile(tvpsx, ".treepsx", int(TreeFileKind::Review), false);
}

// Works from the trees in memory, not their files, and takes its state from tvsaas.
void TMainFrm::BuildSealTreeFile()
{
    const TreeFileHeader header{platform::programFile().string(), tvsaas->Nodes.Tag, BidforId};
    ::BuildSealTreeFile(ProjectFile(".treegz"), ProjectFile(".gzinfo"), tvsaas->Nodes, tvpsx->Nodes, header);
}

void TMainFrm::RemoveSealedId(const std::string& requestId)
{
    ::RemoveSealedId(ProjectFile(".gzinfo"), requestId);
}
