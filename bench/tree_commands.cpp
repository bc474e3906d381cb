// tree-file: the workspace's tree-file writer and reader on a large response tree, next to
// Python's xml.etree writing and parsing the same tree.
#include "command_table.h"

#include "workspace/TreeFiles.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

const char* const kWords[] = {"资格证明文件", "技术响应文件", "商务响应文件", "开标一览表", "分项报价表", "营业执照",
                              "财务状况报告", "售后服务方案", "类似项目业绩", "技术参数响应", "交货期", "投标报价"};

// The tree of N nodes: ten top nodes, every node with up to ten children (node i has the
// parent i / 10 - 1). The same rules are in etree_tree_file.py.
RequestTree benchTree(int n)
{
    RequestTree tree;
    tree.Tag = 1;
    std::vector<TreeNode*> nodes;
    nodes.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::string w = kWords[i % 12];
        TRequest r;
        r.requestName = w + "第" + std::to_string(i) + "项";
        r.requestId = "R" + std::to_string(i);
        r.scoreRange = "0-" + std::to_string(i % 30);
        r.requestTitle = "<p>" + w + "：按采购文件要求提供，\r\n第二行\t“引号” & \"quote\"</p>";
        r.bookMark = std::to_string(i) + "*" + std::to_string(i + 3) + "*" + std::to_string(i * 2 + 1) + "*" +
                     std::to_string(i * 2 + 9) + "*";
        r.actionType = std::to_string(i % 3);
        r.sealNeed = std::to_string(i % 2);
        r.importedFileType = "pdf,doc,docx";
        char name[64];
        std::snprintf(name, sizeof name, "%08X-0000-4000-8000-%012d.pdf", i, i);
        r.importedFileName = name;
        r.importedOriginalFileName = w + "（第" + std::to_string(i % 7 + 1) + "册）.pdf";
        TreeNode* parent = i < 10 ? nullptr : nodes[size_t(i / 10 - 1)];
        std::string caption = r.requestName;
        TreeNode* node = tree.add(parent, std::move(caption), std::move(r));
        node->setImage(i % 3 == 0 ? 3 : i % 3 == 1 ? 9 : 10);
        nodes.push_back(node);
    }
    return tree;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the Python peer and waits for it; its report goes to our standard output.
int runPeer(const std::vector<std::string>& argv)
{
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int treeFile(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: tree-file N OUT\n";
        return 2;
    }
    const int n = std::stoi(args[0]);
    const std::filesystem::path out = args[1];
    const RequestTree tree = benchTree(n);
    const TreeFileHeader header{"/opt/vessoly/Vessoly", 1, "BF-BENCH"};

    auto start = std::chrono::steady_clock::now();
    const std::string text = TreeFileText(TreeFileKind::Saas, tree, header);
    const double serialiseMs = msSince(start);
    start = std::chrono::steady_clock::now();
    WriteTreeFile(out, TreeFileKind::Saas, tree, header);
    const double writeMs = msSince(start);

    RequestTree read;
    start = std::chrono::steady_clock::now();
    const TreeFileRead r = ReadTreeFile(out, TreeFileKind::Saas, read, true);
    const double readMs = msSince(start);
    if (r.status != TreeFileRead::Ok) {
        std::cerr << "tree-file: reading back failed: " << r.error << "\n";
        return 1;
    }
    // The tree read back must be the tree written.
    std::vector<const TreeNode*> a, b;
    tree.forEach([&](TreeNode& x) { a.push_back(&x); });
    read.forEach([&](TreeNode& x) { b.push_back(&x); });
    bool same = a.size() == b.size() && read.Tag == tree.Tag;
    for (size_t i = 0; same && i < a.size(); ++i)
        same = a[i]->data.requestName == b[i]->caption && a[i]->data.requestTitle == b[i]->data.requestTitle &&
               a[i]->data.bookMark == b[i]->data.bookMark && a[i]->imageIndex == b[i]->imageIndex &&
               a[i]->children().size() == b[i]->children().size();
    if (!same) {
        std::cerr << "tree-file: the tree read back differs from the tree written\n";
        return 1;
    }
    std::cout << "tree-file: " << b.size() << " nodes, write " << writeMs << " ms (the XML text alone "
              << serialiseMs << " ms, the rest the synced atomic write), read " << readMs << " ms, "
              << text.size() << " bytes (" << out.string() << ")\n";

    const std::string peer = std::string(VESSOLY_BENCH_SOURCE_DIR) + "/etree_tree_file.py";
    const std::filesystem::path peerOut = out.string() + ".etree.xml";
    if (runPeer({"/usr/bin/python3", peer, std::to_string(n), peerOut.string(), out.string()}) != 0)
        std::cerr << "tree-file: the Python peer did not run\n";
    return 0;
}

}  // namespace

void addTreeCommands(std::vector<Command>& table)
{
    table.push_back({"tree-file", "N OUT", treeFile});
}

}  // namespace bench
