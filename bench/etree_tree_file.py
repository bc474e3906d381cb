#!/usr/bin/python3
"""The peer of `vessoly-bench tree-file`: the same tree written and parsed with xml.etree.

usage: etree_tree_file.py N OUT [THEIRS]
Writes the tree of N nodes to OUT, parses it back, and parses THEIRS (the file the client wrote) too.
"""
import sys
import time
import xml.etree.ElementTree as ET

WORDS = ["资格证明文件", "技术响应文件", "商务响应文件", "开标一览表", "分项报价表", "营业执照",
         "财务状况报告", "售后服务方案", "类似项目业绩", "技术参数响应", "交货期", "投标报价"]


def attributes(i):
    w = WORDS[i % 12]
    image = (3, 9, 10)[i % 3]
    return [
        ("text", "%s第%d项" % (w, i)),
        ("imageIndex", str(image)),
        ("selectedIndex", str(image)),
        ("requestName", "%s第%d项" % (w, i)),
        ("requestId", "R%d" % i),
        ("scoreRange", "0-%d" % (i % 30)),
        ("requestTitle", "<p>%s：按采购文件要求提供，\r\n第二行\t“引号” & \"quote\"</p>" % w),
        ("bookMark", "%d*%d*%d*%d*" % (i, i + 3, i * 2 + 1, i * 2 + 9)),
        ("actionType", str(i % 3)),
        ("sealNeed", str(i % 2)),
        ("importedFileType", "pdf,doc,docx"),
        ("importedFileName", "%08X-0000-4000-8000-%012d.pdf" % (i, i)),
        ("importedOriginalFileName", "%s（第%d册）.pdf" % (w, i % 7 + 1)),
    ]


def build(n):
    root = ET.Element("tree2xml")
    root.set("app", "/opt/vessoly/Vessoly")
    root.set("state", "1")
    root.set("bidforId", "BF-BENCH")
    elements = []
    for i in range(n):
        parent = root if i < 10 else elements[i // 10 - 1]
        e = ET.SubElement(parent, "item")
        for k, v in attributes(i):
            e.set(k, v)
        elements.append(e)
    return root


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    start = time.monotonic()
    ET.ElementTree(build(n)).write(out, encoding="UTF-8", xml_declaration=True)
    written = time.monotonic()
    count = sum(1 for _ in ET.parse(out).getroot().iter("item"))
    parsed = time.monotonic()
    print("python xml.etree: %d nodes, write %.1f ms, parse %.1f ms (%s)"
          % (count, (written - start) * 1000, (parsed - written) * 1000, out))
    if len(sys.argv) > 3:
        start = time.monotonic()
        theirs = ET.parse(sys.argv[3]).getroot()
        count = sum(1 for _ in theirs.iter("item"))
        print("python xml.etree: parse of the client's file %.1f ms, %d nodes"
              % ((time.monotonic() - start) * 1000, count))


if __name__ == "__main__":
    main()
