#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses (standard library only; qpdf for one PDF)."""
import io, os, struct, subprocess, zipfile, zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

def put(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), 'wb') as f:
        f.write(data)

# ---- ZIP ----
def archive(build, **kw):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', **kw) as z:
        build(z)
    return b.getvalue()

put('zip_reader', 'stored.zip', archive(lambda z: z.writestr('a.txt', 'hello\n'), compression=zipfile.ZIP_STORED))
put('zip_reader', 'deflated.zip', archive(lambda z: (z.writestr('dir/', ''), z.writestr('dir/b.txt', 'x' * 3000),
                                                      z.writestr('投标.txt', '文件')), compression=zipfile.ZIP_DEFLATED))
def zip64(z):
    with z.open('big.bin', 'w', force_zip64=True) as f:
        f.write(b'\0' * 100)
put('zip_reader', 'zip64.zip', archive(zip64, compression=zipfile.ZIP_DEFLATED))
put('zip_reader', 'empty.zip', archive(lambda z: None))

# ---- SOAP ----
env = ('<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
       '<soap:Body>{}</soap:Body></soap:Envelope>')
put('soap_envelope', 'answer.xml', env.format('<ns2:verificationResponse xmlns:ns2="http://ws.x/"><return>{"result":"true"}</return>'
                                              '</ns2:verificationResponse>').encode())
put('soap_envelope', 'fault.xml', env.format('<soap:Fault><faultcode>soap:Server</faultcode><faultstring>出错了</faultstring>'
                                             '<detail><x>1</x></detail></soap:Fault>').encode())
put('soap_envelope', 'empty-body.xml', env.format('').encode())
put('soap_envelope', 'text.txt', '东海 <&> \r\n'.encode())

# ---- TrueType: a face of three glyphs with a format 4 and a format 12 character map ----
def table_dir(tables):
    tags = sorted(tables)
    n = len(tags)
    es = 1
    while es * 2 <= n: es *= 2
    out = struct.pack('>IHHHH', 0x00010000, n, es * 16, es.bit_length() - 1, n * 16 - es * 16)
    offset = 12 + 16 * n
    body = b''
    for t in tags:
        d = tables[t]
        padded = d + b'\0' * (-len(d) % 4)
        s = sum(struct.unpack('>%dI' % (len(padded) // 4), padded)) & 0xffffffff
        out += struct.pack('>4sIII', t.encode(), s, offset + len(body), len(d))
        body += padded
    return out + body

glyph = struct.pack('>hhhhh', 1, 0, 0, 500, 700) + struct.pack('>HH', 3, 0) + b'\x01\x01\x01\x01' + \
        struct.pack('>hhhh', 0, 500, 0, -500) + struct.pack('>hhhh', 0, 0, 700, 0)
glyf = b'' + glyph + (b'\0' if len(glyph) % 2 else b'')
loca = struct.pack('>HHHH', 0, 0, len(glyf) // 2, len(glyf) // 2)
head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, 0, -200, 500, 800,
                   0, 8, 2, 0, 0)
hhea = struct.pack('>IhhhHhhhhhhhhhhhH', 0x00010000, 800, -200, 0, 600, 0, 0, 500, 0, 1, 0, 0, 0, 0, 0, 0, 3)
maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x00010000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
hmtx = struct.pack('>HhHhHh', 500, 0, 600, 0, 1000, 0)
seg = [(0x41, 0x41, 1), (0x4E2D, 0x4E2D, 2)]
segs = seg + [(0xFFFF, 0xFFFF, 0)]
n = len(segs)
f4 = struct.pack('>HHHHHHH', 4, 0, 0, n * 2, 2 ** (n.bit_length() - 1) * 2, n.bit_length() - 1, 0)
f4 += b''.join(struct.pack('>H', e) for s, e, g in segs) + b'\0\0'
f4 += b''.join(struct.pack('>H', s) for s, e, g in segs)
f4 += b''.join(struct.pack('>h', ((g - s) + 0x8000) % 0x10000 - 0x8000 if g else 1) for s, e, g in segs)
f4 += b'\0\0' * n
f4 = f4[:2] + struct.pack('>H', len(f4)) + f4[4:]
f12 = struct.pack('>HHIII', 12, 0, 16 + 12 * 3, 0, 3) + struct.pack('>III', 0x41, 0x41, 1) + \
      struct.pack('>III', 0x4E2D, 0x4E2D, 2) + struct.pack('>III', 0x20000, 0x20000, 2)
cmap = struct.pack('>HH', 0, 2) + struct.pack('>HHI', 3, 1, 20) + struct.pack('>HHI', 3, 10, 20 + len(f4)) + f4 + f12
post = struct.pack('>IIhhIIIII', 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
name_str = 'Fuzz Sans'.encode('utf-16-be')
name = struct.pack('>HHH', 0, 2, 6 + 24) + struct.pack('>HHHHHH', 3, 1, 0x409, 1, len(name_str), 0) + \
       struct.pack('>HHHHHH', 3, 1, 0x409, 4, len(name_str), 0) + name_str
os2 = struct.pack('>HhHHHhhhhhhhhhhh', 3, 550, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + b'\0' * 10 + \
      struct.pack('>IIII', 1, 0, 0, 0) + b'FUZZ' + struct.pack('>HHHhhhHH', 0, 0x41, 0x4E2D, 800, -200, 0, 800, 200) + \
      struct.pack('>II', 0x00040001, 0) + struct.pack('>hhHHH', 500, 700, 0, 0x20, 0)
font = table_dir({'glyf': glyf, 'loca': loca, 'head': head, 'hhea': hhea, 'maxp': maxp, 'hmtx': hmtx,
                  'cmap': cmap, 'post': post, 'name': name, 'OS/2': os2})
put('font_reader', 'tiny.ttf', font)
put('font_reader', 'truncated.ttf', font[:200])

# ---- PDF ----
def pdf(pages, rotate=None):
    objs = ['<< /Type /Catalog /Pages 2 0 R >>',
            '<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join('%d 0 R' % (4 + 2 * i) for i in range(pages)), pages),
            '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    for i in range(pages):
        rot = ' /Rotate %d' % rotate if rotate else ''
        objs.append('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]%s /Resources << /Font << /F1 3 0 R >> >> '
                    '/Contents %d 0 R >>' % (rot, 5 + 2 * i))
        text = 'BT /F1 24 Tf 72 760 Td (Page %d) Tj ET' % (i + 1)
        objs.append('<< /Length %d >>\nstream\n%s\nendstream' % (len(text), text))
    out = b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n'
    offs = []
    for i, o in enumerate(objs):
        offs.append(len(out))
        out += ('%d 0 obj\n%s\nendobj\n' % (i + 1, o)).encode()
    x = len(out)
    out += ('xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)).encode()
    out += b''.join(b'%010d 00000 n \n' % o for o in offs)
    out += ('trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)).encode()
    return out

put('pdf_update', 'plain.pdf', pdf(1))
put('pdf_update', 'rotated.pdf', pdf(2, 90))
src = os.path.join(HERE, 'pdf_update', 'plain.pdf')
dst = os.path.join(HERE, 'pdf_update', 'xref-stream.pdf')
subprocess.run(['qpdf', '--object-streams=generate', src, dst], check=True)
# Page trees that loop, share a node, repeat a page, claim too many pages or nest too deep.
FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'fixtures', 'pdf')
for name in ['loop.pdf', 'loop-below.pdf', 'shared-node.pdf', 'repeated-page.pdf', 'huge-count.pdf']:
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        put('pdf_update', 'tree-' + name, f.read())

# ---- Tree files: one of each kind, one nested past the reader's limit, one cut off ----
def tree(state, items):
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<tree2xml app="/opt/vessoly/Vessoly"%s bidforId="BF-1">' % (
        '' if state is None else ' state="%d"' % state)
    return (head + items + '</tree2xml>\n').encode()
def item(attrs, children=''):
    return '<item %s>%s</item>' % (' '.join('%s="%s"' % kv for kv in attrs), children)
common = lambda name, image: [('text', name), ('imageIndex', str(image)), ('selectedIndex', str(image)),
                              ('requestName', name), ('requestId', 'R1'), ('scoreRange', '0'),
                              ('requestTitle', '&lt;p&gt;' + name + '&lt;/p&gt;'), ('bookMark', '3*8*')]
put('tree_file', 'document.tree', tree(1, item(common('资格性审查', 3), item(common('营业执照', 1))) +
                                    item(common('报价部分', 4))))
saas = common('附件上传', 3) + [('actionType', ''), ('sealNeed', ''), ('importedFileType', ''),
                             ('importedFileName', ''), ('importedOriginalFileName', '')]
leaf = common('授权书', 10) + [('actionType', '2'), ('sealNeed', '1'), ('importedFileType', 'doc,docx,pdf'),
                            ('importedFileName', 'A.pdf'), ('importedOriginalFileName', '授权 书.pdf')]
put('tree_file', 'saas.tree', tree(3, item(saas, item(leaf))))
review = common('商务', 3) + [('actionType', '1'), ('sealNeed', '0'), ('fcrequestId', 'F1'),
                             ('selectIndex', '2'), ('bookMark_bj', '1*2*')]
put('tree_file', 'review.treepsx', tree(None, item(review, item(review))))
deep = '<item imageIndex="0" selectedIndex="0">' * 65 + '</item>' * 65
put('tree_file', 'deep.tree', tree(1, deep))
put('tree_file', 'cut.tree', tree(1, item(common('资格性审查', 3)))[:90])
