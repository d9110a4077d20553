#!/usr/bin/env bash
# Rebuilds the PDFs in this folder, all of them made here and free to share,
# with the tools the project installs: ghostscript writes from PostScript,
# cairo (through poppler's pdftocairo) rewrites, qpdf makes cross-reference
# and object streams and an encrypted copy, and a few lines of Python append
# an incremental update. The corpus test reads them; passwords.tsv gives the
# password of each locked one.
#
#   tests/corpus/make.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Three pages of text in the standard Helvetica, which every engine has.
cat >"$tmp/pages.ps" <<'PS'
%!PS
/Helvetica findfont 18 scalefont setfont
1 1 3 {
  /n exch def
  72 720 moveto (Corpus page ) show n 3 string cvs show
  72 690 moveto (Lighthouse keepers count waves at dusk.) show
  0.2 setgray 72 400 468 200 rectfill 0 setgray
  showpage
} for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.4 \
  -o "$here/ghostscript.pdf" "$tmp/pages.ps"

# Cross-reference and object streams.
qpdf --object-streams=generate --compress-streams=y "$here/ghostscript.pdf" "$here/object-streams.pdf"

# Linearized for reading over the web.
qpdf --linearize "$here/ghostscript.pdf" "$here/linearized.pdf"

# Cairo's own writer.
pdftocairo -pdf "$here/ghostscript.pdf" "$here/cairo.pdf"

# AES-256 with a user password.
qpdf --encrypt corpus-secret owner-secret 256 -- "$here/ghostscript.pdf" "$here/encrypted.pdf"
printf 'encrypted.pdf\tcorpus-secret\n' >"$here/passwords.tsv"

# An incremental update that adds a highlight to the first page: the file
# keeps its first revision and appends new objects, a new cross-reference
# section and a trailer that points back at the old one.
qpdf --qdf --object-streams=disable "$here/ghostscript.pdf" "$tmp/plain.pdf"
python3 - "$tmp/plain.pdf" "$here/incremental.pdf" <<'PY'
import re, sys
src, dst = sys.argv[1], sys.argv[2]
data = open(src, 'rb').read()
size = int(re.search(rb'/Size (\d+)', data).group(1))
root = re.search(rb'/Root (\d+) 0 R', data).group(1)
prev = int(re.findall(rb'startxref\s+(\d+)', data)[-1])
# The first page object: the first /Type /Page that is not /Pages.
match = re.search(rb'\n(\d+) 0 obj\n<<((?:(?!endobj).)*?/Type /Page\b(?!s)(?:(?!endobj).)*?)>>\nendobj', data, re.S)
page_num, page_body = match.group(1), match.group(2)
annot = size
body = re.sub(rb'/Annots \[[^\]]*\]', b'', page_body) + b' /Annots [ %d 0 R ]\n' % annot
out = bytearray(data)
if not out.endswith(b'\n'):
    out += b'\n'
offsets = {}
offsets[int(page_num)] = len(out)
out += page_num + b' 0 obj\n<<' + body + b'>>\nendobj\n'
offsets[annot] = len(out)
out += (b'%d 0 obj\n<< /Type /Annot /Subtype /Highlight /Rect [ 70 684 400 712 ] /C [ 1 1 0 ]'
        b' /QuadPoints [ 70 712 400 712 70 684 400 684 ] /F 4 >>\nendobj\n' % annot)
xref = len(out)
out += b'xref\n'
for num in sorted(offsets):
    out += b'%d 1\n%010d 00000 n \n' % (num, offsets[num])
out += b'trailer\n<< /Size %d /Root %s 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n' % (annot + 1, root, prev, xref)
open(dst, 'wb').write(bytes(out))
PY
qpdf --check "$here/incremental.pdf" >/dev/null
ls -l "$here"/*.pdf
