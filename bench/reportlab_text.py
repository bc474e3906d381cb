#!/usr/bin/python3
"""The peer of `vessoly-bench pdf-text`: the same text, the same font embedded, with reportlab.

usage: reportlab_text.py PAGES OUT
"""
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

WORDS = ["项目编号", "采购单位", "投标报价", "交货期限", "服务地点", "中华人民共和国",
         "财政部", "政府采购", "合同金额", "质量保证", "售后服务", "技术参数"]


def bench_line(page, line):
    n = page * 40 + line
    s = "第%d行 " % (n + 1)
    s += WORDS[n % 12]
    s += " %d " % (20240000 + n * 7)
    s += WORDS[(n * 5 + 3) % 12]
    s += " %d.%d 元 " % ((n * 37) % 100000, 10 + n % 90)
    s += WORDS[(n * 7 + 1) % 12]
    s += WORDS[(n * 11 + 2) % 12]
    return s


def main():
    pages, out = int(sys.argv[1]), sys.argv[2]
    start = time.monotonic()
    pdfmetrics.registerFont(TTFont("UMing", "/usr/share/fonts/truetype/arphic/uming.ttc", subfontIndex=0))
    c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
    height = A4[1]
    for p in range(pages):
        c.setFont("UMing", 10)
        for l in range(40):
            # top of the text at y = 40 + 19 l, as the C++ writer places it
            c.drawString(40, height - (40 + l * 19) - 10 * 0.88, bench_line(p, l))
        c.showPage()
    c.save()
    print("reportlab: %d pages in %.1f ms" % (pages, (time.monotonic() - start) * 1000))


if __name__ == "__main__":
    main()
