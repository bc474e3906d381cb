#include "workspace/ServerTrees.h"

#include "platform/atomic_file.h"
#include "platform/json_path.h"
#include "platform/text_file.h"
#include "services/TenderFileWs.h"

namespace {

using platform::Json;

std::string field(const Json& element, const char* key)
{
    if (!element.is_object()) return {};
    const auto it = element.find(key);
    if (it == element.end()) return {};
    return platform::jsonValueText(*it).value_or(std::string());
}

const Json* arrayAt(const Json& doc, std::string_view path)
{
    const Json* node = platform::jsonPathNode(doc, path);
    return node && node->is_array() ? node : nullptr;
}

const Json* childArray(const Json& element, const char* key)
{
    if (!element.is_object()) return nullptr;
    const auto it = element.find(key);
    return it != element.end() && it->is_array() ? &*it : nullptr;
}

const char* const serviceDown = "无法访问Sarvenn平台服务!调服务异常。";

const char* const requestFailed = "服务请求异常！";

// The key that says success in the answers of each tree request.
const char* const evaluationStatusKey = "status";
const char* const responseStatusKey = "code";

bool saysSuccess(std::string_view answer, const char* statusKey)
{
    const auto doc = platform::parseJsonObject(answer);
    return doc && platform::jsonPathText(*doc, statusKey) == "200";
}

// Only an answer that reads and says success replaces the project's ".json" file.
void keepAnswer(const ProjectContext& project, const std::string& answer, const char* statusKey)
{
    if (!saysSuccess(answer, statusKey)) return;
    platform::writeFileAtomic(project.cacheFile(".json"), answer + "\r\n");
}

// The fields every adder sets.
TRequest nodeRecord(const std::string& caption, const std::string& requestId, const std::string& requestTitle,
                    const std::string& scoreRange)
{
    TRequest r;
    r.requestName = caption;
    r.requestId = requestId;
    r.scoreRange = scoreRange;
    r.requestTitle = requestTitle;
    return r;
}

void makeProjectFolder(const ProjectContext& project)
{
    std::error_code ec;
    if (!project.projectFolder.empty() && !std::filesystem::exists(project.projectFolder, ec))
        std::filesystem::create_directory(project.projectFolder, ec);
}

}  // namespace

TreeNode* AddRequestNode(RequestTree& tv, const std::string& requestId, const std::string& caption,
                         TreeNode* parent, const std::string& requestTitle, const std::string& scoreRange)
{
    TreeNode* node = tv.add(parent, caption, nodeRecord(caption, requestId, requestTitle, scoreRange));
    if (parent)
        node->setImage(0);
    else
        node->setImage(requestId == "99" ? 4 : (requestId == "100" || requestId == "101") ? 6 : 2);
    return node;
}

TreeNode* AddResponseNode(RequestTree& tvsaas, const std::string& requestId, const std::string& caption,
                          TreeNode* parent, const std::string& requestTitle,
                          const std::string& importedOriginalFileName, const std::string& importedFileName,
                          const std::string& importedFileType, const std::string& sealNeed,
                          const std::string& actionType, const std::string& scoreRange)
{
    TRequest r = nodeRecord(caption, requestId, requestTitle, scoreRange);
    r.actionType = actionType;
    r.sealNeed = sealNeed;
    r.importedFileType = importedFileType;
    r.importedFileName = importedFileName;
    r.importedOriginalFileName = importedOriginalFileName;
    TreeNode* node = tvsaas.add(parent, caption, std::move(r));
    node->setImage(actionType.empty() ? 3 : actionType == "1" ? 4 : 9);
    if (!parent) node->setImage(requestId == "99" ? 4 : (requestId == "100" || requestId == "101") ? 6 : 3);
    return node;
}

TreeNode* AddReviewNode(RequestTree& tvpsx, const std::string& requestId, const std::string& caption,
                        TreeNode* parent, const std::string& requestTitle, const std::string& sealNeed,
                        const std::string& actionType, const std::string& scoreRange)
{
    TRequest r = nodeRecord(caption, requestId, requestTitle, scoreRange);
    r.actionType = actionType;
    r.sealNeed = sealNeed;
    TreeNode* node = tvpsx.add(parent, caption, std::move(r));
    node->setImage(actionType == "1" ? 4 : 0);
    if (!parent) node->setImage(3);
    return node;
}

TreeBuild BuildEvaluationTree(std::string_view answer, RequestTree& tv)
{
    tv.clear();
    TreeBuild result;
    const auto doc = platform::parseJsonObject(answer);
    if (!doc) {
        result.message = serviceDown;
        return result;
    }
    if (platform::jsonPathText(*doc, evaluationStatusKey) != "200") {
        result.message = platform::jsonPathText(*doc, "message").value_or(requestFailed);
        return result;
    }
    if (const Json* evaluation = platform::jsonPathNode(*doc, "data.evaluation")) {
        if (!evaluation->is_array() || evaluation->empty()) result.noEvaluation = true;
        if (evaluation->is_array())
            for (size_t i = 0; i < evaluation->size(); ++i) {
                const Json& part = (*evaluation)[i];
                const std::string title = field(part, "title");
                TreeNode* top = AddRequestNode(tv, std::to_string(i + 1), title, nullptr, title + "部分", "0");
                if (const Json* reqs = childArray(part, "context"))
                    for (const Json& r : *reqs)
                        AddRequestNode(tv, field(r, "requestId"), field(r, "title"), top, field(r, "context"),
                                       field(r, "scoreRange"));
            }
    }
    AddRequestNode(tv, "99", "报价部分", nullptr, "报价部分", "0");
    result.ok = true;
    return result;
}

namespace {
void addResponseItem(RequestTree& tvsaas, TreeNode* parent, const Json& e)
{
    AddResponseNode(tvsaas, field(e, "requestId"), field(e, "title"), parent, field(e, "context"),
                    field(e, "importedOriginalFileName"), field(e, "importedFileName"),
                    field(e, "importedFileType"), field(e, "sealNeed"), field(e, "actionType"), "0");
}
}  // namespace

TreeBuild BuildResponseTrees(std::string_view answer, RequestTree& tvsaas, RequestTree& tvpsx)
{
    tvsaas.clear();
    tvpsx.clear();
    TreeBuild result;
    const auto doc = platform::parseJsonObject(answer);
    if (!doc) {
        result.message = serviceDown;
        return result;
    }
    if (platform::jsonPathText(*doc, responseStatusKey) != "200") {
        result.message = platform::jsonPathText(*doc, "message").value_or(requestFailed);
        return result;
    }
    if (const Json* tree = arrayAt(*doc, "data.tree"))
        for (size_t i = 0; i < tree->size(); ++i) {
            const Json& element = (*tree)[i];
            TreeNode* top = AddResponseNode(tvsaas, std::to_string(i + 1), field(element, "title"), nullptr,
                                            field(element, "context"), "", "", "", "", "", "0");
            if (const Json* children = childArray(element, "children"))
                for (const Json& entry : *children) {
                    if (const Json* items = childArray(entry, "children")) {
                        TreeNode* group = AddResponseNode(tvsaas, field(entry, "requestId"), field(entry, "title"),
                                                          top, field(entry, "context"), "", "", "", "", "", "0");
                        for (const Json& item : *items) addResponseItem(tvsaas, group, item);
                    } else {
                        addResponseItem(tvsaas, top, entry);
                    }
                }
        }
    if (const Json* evaluation = arrayAt(*doc, "data.evaluation"))
        for (const Json& element : *evaluation) {
            TreeNode* top = AddReviewNode(tvpsx, field(element, "requestId"), field(element, "title"), nullptr,
                                          field(element, "title") + "部分", "", "", "0");
            if (const Json* children = childArray(element, "children"))
                for (const Json& item : *children)
                    AddReviewNode(tvpsx, field(item, "requestId"), field(item, "title"), top, field(item, "context"),
                                  field(item, "sealNeed"), field(item, "actionType"), "0");
        }
    result.ok = true;
    return result;
}

TreeBuild LoadEvaluationTreeFrom(ITenderFileWs& ws, const ProjectContext& project, RequestTree& tv)
{
    tv.clear();
    makeProjectFolder(project);
    std::string answer;
    try {
        answer = ws.getAllRequests(project.packageId, project.userId, project.tenderVersion);
        keepAnswer(project, answer, evaluationStatusKey);
    } catch (const std::exception&) {
        return TreeBuild{false, serviceDown, false};
    }
    return BuildEvaluationTree(answer, tv);
}

TreeBuild LoadResponseTreeFrom(ITenderFileWs& ws, const ProjectContext& project, RequestTree& tvsaas,
                               RequestTree& tvpsx)
{
    tvsaas.clear();
    tvpsx.clear();
    makeProjectFolder(project);
    std::string answer;
    try {
        answer = ws.getResponseTree(project.packageId, project.userId, project.tenderVersion, project.accessToken);
        keepAnswer(project, answer, responseStatusKey);
    } catch (const std::exception&) {
        return TreeBuild{false, serviceDown, false};
    }
    return BuildResponseTrees(answer, tvsaas, tvpsx);
}

CurrencyCheck CheckTreeCurrent(ITenderFileWs& ws, const ProjectContext& project)
{
    CurrencyCheck check;
    check.localVersion = "0";
    check.serverVersion = "0";
    std::string cached;
    const auto cacheFile = project.cacheFile(".json");
    std::error_code ec;
    if (std::filesystem::exists(cacheFile, ec)) {
        cached = platform::readFileBytes(cacheFile);
        if (const auto doc = platform::parseJsonObject(cached))
            if (auto v = platform::jsonPathText(*doc, "data.updateVersion")) check.localVersion = *v;
    }
    const bool asked = project.requestMethod == "0" || project.requestMethod == "1";
    std::string answer = cached;
    if (project.requestMethod == "0")
        answer = ws.getAllRequests(project.packageId, project.userId, project.tenderVersion);
    else if (project.requestMethod == "1")
        answer = ws.getResponseTree(project.packageId, project.userId, project.tenderVersion, project.accessToken);

    // Only an answer that says success, and carries a version, can say the tender changed;
    // any other answer of the server leaves the kept trees alone.
    const auto refuse = [&check](std::string message) {
        check.state = TreeCurrency::Refused;
        check.message = message.empty() ? requestFailed : std::move(message);
        return check;
    };
    const auto doc = platform::parseJsonObject(answer);
    if (!doc && asked) return refuse(requestFailed);
    bool versionKnown = !asked;
    if (doc) {
        if (const auto code = platform::jsonPathText(*doc, "code")) {
            if (*code == "240002") {
                check.state = TreeCurrency::TokenExpired;
                return check;
            }
            if (*code != "200") {
                check.state = TreeCurrency::ServiceError;
                return check;
            }
        } else if (asked) {
            const auto status = platform::jsonPathText(*doc, "status");
            if (status != "200") return refuse(platform::jsonPathText(*doc, "message").value_or(requestFailed));
        }
        if (project.requestMethod == "0") {
            const Json* evaluation = platform::jsonPathNode(*doc, "data.evaluation");
            if (evaluation && evaluation->is_array() && evaluation->empty()) check.noEvaluation = true;
        }
        if (auto v = platform::jsonPathText(*doc, "data.updateVersion")) {
            check.serverVersion = *v;
            versionKnown = true;
        }
    }
    const bool current = check.localVersion == "0" || !versionKnown || check.localVersion == check.serverVersion;
    check.state = current ? TreeCurrency::Current : TreeCurrency::Outdated;
    return check;
}

std::vector<VolumeEntry> VolumeEntries(const RequestTree& tvsaas)
{
    std::vector<VolumeEntry> entries{{"请选择", ""}};
    auto skipped = [](const TreeNode& n) { return n.caption == "电子报价" || n.caption == "附件上传"; };
    tvsaas.forEachSkipping(skipped, [&entries](TreeNode& n) {
        if (!n.parent()) return;
        const std::string attached = n.data.requestId + "," + n.data.importedFileName;
        if (n.parent()->caption == "投标文件")
            entries.push_back({n.caption, n.data.actionType == "0" ? attached : std::string()});
        else
            entries.push_back({"  " + n.caption, attached});
    });
    return entries;
}

int ClearReviewMatches(RequestTree& tvpsx, const std::string& volumeId)
{
    int cleared = 0;
    // Nothing is matched to an empty id: unmatched items keep their images.
    if (volumeId.empty()) return 0;
    tvpsx.forEachSkipping([](const TreeNode& n) { return n.caption == "电子报价"; },
                          [&](TreeNode& n) {
                              if (!n.parent() || n.data.fcrequestId != volumeId) return;
                              n.setImage(0);
                              n.data.bookMark.clear();
                              n.data.fcrequestId.clear();
                              n.data.selectIndex.clear();
                              n.data.bookMark_bj.clear();
                              ++cleared;
                          });
    return cleared;
}
