#!/usr/bin/python3
"""The peer of `vessoly-bench offer-pdf`: the same two offer tables of N rows, the same font
embedded, the same QR picture, laid out with reportlab.

usage: reportlab_offer.py ROWS OUT-DIR   (OUT-DIR holds the ewm.jpg written by offer-pdf)
"""
import os
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

GOODS = ["台式计算机", "液晶显示器", "激光打印机", "复印一体机", "投影仪", "交换机",
         "服务器", "不间断电源", "扫描仪", "碎纸机", "路由器", "笔记本电脑"]
COLUMNS = [(35, "序号", False), (70, "货物名称", False), (56, "品牌", False), (63, "规格型号", False),
           (35, "数量", False), (70, "单价（元）", True), (77, "总价（元）", True), (94, "备注", False)]
H = A4[1]
FONT = "UMing"


def money(text):
    whole, _, dec = text.partition(".")
    return "{:,}".format(int(whole)) + ("." + dec if dec else "")


def rows(n):
    for i in range(n):
        price = "%d.50" % (1000 + i * 7)
        yield [str(i + 1), GOODS[i % 12], "品牌%d" % (i % 37), "XH-%d" % (10000 + i), str(1 + i % 20),
               money(price), money("%d.00" % ((1000 + i * 7) * (1 + i % 20))),
               "原厂质保三年，" + GOODS[(i * 5) % 12]]


class Page:
    """Top-left coordinates as the C++ writer uses them."""

    def __init__(self, path):
        self.c = canvas.Canvas(path, pagesize=A4, pageCompression=0)
        self.c.setLineWidth(1)
        self.number = 1

    def text(self, x, y, s, size):
        self.c.setFont(FONT, size)
        self.c.drawString(x, H - y - size * 0.88, s)

    def centred(self, l, t, r, b, s, size, right=False):
        w = pdfmetrics.stringWidth(s, FONT, size)
        x = r - w if right else l + (r - l - w) / 2
        self.text(x, t + (b - t - size) / 2, s, size)

    def cell(self, l, t, r, b):
        self.c.rect(l, H - b, r - l, b - t)

    def page_number(self):
        self.text(545, 815, str(self.number), 16)

    def new_page(self):
        self.c.showPage()
        self.c.setLineWidth(1)
        self.number += 1
        self.page_number()

    def heading(self, title, lines, x, qr):
        w = pdfmetrics.stringWidth(title, FONT, 20)
        self.text((595 - w) / 2, 100, title, 20)
        for y, s in lines:
            self.text(x, y, s, 9)
        self.c.drawImage(qr, 450, H - 160, 60, 60)
        self.page_number()

    def seal(self, y, size):
        self.text(380, y, "投标人公章：", size)
        self.text(401, y + 20, "日期：2026-12-31", size)
        self.c.line(440, H - y - 10, 510, H - y - 10)


def itemised(n, out, qr):
    p = Page(os.path.join(out, "price_fxbjb.pdf"))
    p.heading("投标分项报价表", [(150, "采购编号：ZC2026-018"), (170, "项目名称：市级机关办公设备集中采购项目"),
                                  (190, "包号：1"), (210, "投标人名称：东海信达科技有限公司")], 50, qr)
    p.text(430, 248, "货币及单位：人民币/元", 7)
    x = 50
    for w, title, _ in COLUMNS:
        p.cell(x, 260, x + w, 295)
        p.centred(x, 260, x + w, 295, title, 7)
        x += w
    top = 295
    for row in rows(n):
        bottom = top + 38
        if bottom >= 700:
            p.new_page()
            top, bottom = 104, 142
        x = 50
        for (w, _, is_money), s in zip(COLUMNS, row):
            p.cell(x, top, x + w, bottom)
            c = w // 7
            k = 2 * c - 2 if is_money else c
            p.centred(x, top, x + w, bottom, s[:k], 7, is_money)
            if s[k:]:
                p.centred(x, top, x + w, bottom + 20, s[k:], 7, is_money)
            x += w
        top = bottom
    if top + 127 > 815:
        p.new_page()
        top = 104
    p.seal(top + 100, 7)
    p.c.save()


def summary(n, out, qr):
    p = Page(os.path.join(out, "price_tbylb.pdf"))
    p.heading("开标一览表", [(150, "采购编号：ZC2026-018"), (170, "项目名称：市级机关办公设备集中采购项目"),
                             (190, "投标人名称：东海信达科技有限公司")], 25, qr)
    edges = [25, 55, 160, 250, 355, 430, 505, 580]
    heads = ["序号", "采购项目名称/包名称", "价格种类", "报价(总价/折扣/单价)", "单位", "交货或服务期", "交货或服务地点"]
    for i, h in enumerate(heads):
        p.cell(edges[i], 220, edges[i + 1], 260)
        p.centred(edges[i], 220, edges[i + 1], 260, h, 9)
    kinds = [("价格种类%d" % (i + 1), "%d.50" % (1000 + i * 7), "元/台") for i in range(n)]
    m = min(n, 10)
    for r in range(1, m + 1):
        for i in range(3):
            p.cell(edges[2 + i], 220 + 40 * r, edges[3 + i], 260 + 40 * r)
            p.centred(edges[2 + i], 220 + 40 * r, edges[3 + i], 260 + 40 * r, kinds[r - 1][i], 9)
    for i in (0, 1, 5, 6):
        p.cell(edges[i], 260, edges[i + 1], 260 + 40 * m)
    p.centred(25, 260, 55, 260 + 40 * m, "1", 9)
    p.centred(55, 260, 160, 260 + 40 * m, "市级机关办公设备集中", 9)
    p.centred(55, 270, 160, 270 + 40 * m, "采购项目/信息化设备", 9)
    p.centred(430, 260, 505, 260 + 40 * m, "合同签订后30日内", 9)
    p.centred(505, 260, 580, 260 + 40 * m, "采购人指定地点", 9)
    p.seal(40 * m + 360, 9)
    rest = kinds[10:]
    while rest:
        page, rest = rest[:15], rest[15:]
        p.new_page()
        for r, kind in enumerate(page, 1):
            for i in range(3):
                p.cell(edges[2 + i], 60 + 40 * r, edges[3 + i], 100 + 40 * r)
                p.centred(edges[2 + i], 60 + 40 * r, edges[3 + i], 100 + 40 * r, kind[i], 7)
        bottom = 700 if rest else 100 + 40 * len(page)
        for i in (0, 1, 5, 6):
            p.cell(edges[i], 100, edges[i + 1], bottom)
    p.c.save()


def main():
    n, out = int(sys.argv[1]), sys.argv[2]
    qr = os.path.join(out, "ewm.jpg")
    start = time.monotonic()
    pdfmetrics.registerFont(TTFont(FONT, "/usr/share/fonts/truetype/arphic/uming.ttc", subfontIndex=0))
    summary(n, out, qr)
    itemised(n, out, qr)
    print("reportlab: %d rows in %.1f ms" % (n, (time.monotonic() - start) * 1000))


if __name__ == "__main__":
    main()
