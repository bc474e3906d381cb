// The seal frame of the open project's CA vendor, placed on the viewer panel PnlOCX.
#include "workspace/MainFrm.h"

#include "platform/app_control.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "seal/BJCAFrm.h"
#include "seal/FJCAFrm.h"
#include "seal/HRPTFrm.h"
#include "seal/KTCAFrm.h"
#include "services/DataModule.h"

namespace {

// Keeps the embedded seal frame in line with the project's CaType. PlaceSealFrame frees the frames
// of the other types before creating its own, and reuses one that already exists. The frames are
// held in QPointer members, so the lookup and close methods can compare or test them and find null
// once a frame is gone.
template <class Frame>
void freeFrame(QPointer<Frame>& frame)
{
    delete frame.data();
    frame = nullptr;
}

// Menus, tools, sides and annotations of the viewer off.
template <class Frame>
void hideViewerOptions(Frame& frame)
{
    // The value is set to 0 before each call, so a setter that wrote to its argument could not
    // affect the next one.
    int off = 0;
    frame.SetShowMenus(off);
    off = 0;
    frame.SetShowTools(off);
    off = 0;
    frame.SetShowSides(off);
    off = 0;
    frame.SetShowPostil(off);
}

}  // namespace

// Returns false only after an exception, once the user has been told and the program asked to
// quit. An unknown CaType creates and frees nothing and still returns true.
bool TMainFrm::PlaceSealFrame()
{
    // Each branch sets its text before touching a frame, so the handler has the right message
    // wherever the throw came from.
    const char* failure = nullptr;
    try {
        if (CaType == "BJCA") {
            failure = "北京CA电子签章软件加载失败，请重试重装北京CA电子签章后重试！";
            freeFrame(HRPTFrm), freeFrame(KTCAFrm), freeFrame(FJCAFrm);
            if (!BJCAFrm) BJCAFrm = CreateBJCAFrm(PnlOCX);
            hideViewerOptions(*BJCAFrm);
        } else if (CaType == "HRPT") {
            failure = "签章控件加载失败，请下载并安装最新版本后重试。详请登录系统，查看“应标-客户端下载”界面。";
            freeOtherSealFrames();
            if (!HRPTFrm) EnsureHrptFrame();
        } else if (CaType == "FJCA_KT") {
            failure = "凯特CA电子签章软件加载失败，请重试重装凯特CA电子签章后重试！";
            freeFrame(BJCAFrm), freeFrame(HRPTFrm), freeFrame(FJCAFrm);
            if (!KTCAFrm) KTCAFrm = CreateKTCAFrm(PnlOCX);
        } else if (CaType == "FJCA") {
            failure = "福建CA电子签章软件加载失败，请重试重装福建CA电子签章后重试！";
            freeFrame(BJCAFrm), freeFrame(HRPTFrm), freeFrame(KTCAFrm);
            if (!FJCAFrm) FJCAFrm = CreateFJCAFrm(PnlOCX);
            hideViewerOptions(*FJCAFrm);
        }
        return true;
    } catch (const std::exception& e) {
        if (CaType == "HRPT") DM->WriteLog(std::string("error:") + e.what());
        platform::showMessage(failure);
    }
    platform::AppControl::instance().quit(0);
    return false;
}

void TMainFrm::freeOtherSealFrames()
{
    freeFrame(BJCAFrm), freeFrame(KTCAFrm), freeFrame(FJCAFrm);
}

// Null means either an unknown CaType or a frame not created yet, so callers must test the result.
TSealFrame* TMainFrm::CurrentSealFrame() const
{
    if (CaType == "BJCA") return BJCAFrm.data();
    if (CaType == "HRPT") return HRPTFrm.data();
    if (CaType == "FJCA_KT") return KTCAFrm.data();
    if (CaType == "FJCA") return FJCAFrm.data();
    return nullptr;
}

// Takes the base pointer and finds the concrete frame by comparing addresses, then calls that
// frame's own CloseDocument. Null is accepted and ignored.
void TMainFrm::CloseSealDocument(TSealFrame* frame)
{
    if (!frame) return;
    if (frame == BJCAFrm.data()) BJCAFrm->CloseDocument();
    if (frame == HRPTFrm.data()) HRPTFrm->CloseDocument();
    if (frame == KTCAFrm.data()) KTCAFrm->CloseDocument();
    if (frame == FJCAFrm.data()) FJCAFrm->CloseDocument();
    // The viewer is empty now: a remembered name would keep the next choice of the same
    // document from opening it.
    frame->SetFileName({});
}
