#!/usr/bin/env bash
# Unpacks a 300 MB bid archive whose central directory is cut off with
#   vessoly-bench zip-unpack ZIP DIR --recover
# and, side by side in the same run, with 7zz x of the same file; once as cut, once with 2 MB of
# junk in front of it (which 7zz does not open). Prints wall time, peak memory and the entries each recovered, and whether
# the recovered files are the same.
#   bench/zip_recover_vs_7zz.sh WORKDIR [BUILD_BIN_DIR]
set -euo pipefail
work=${1:?usage: zip_recover_vs_7zz.sh WORKDIR [BUILD_BIN_DIR]}
bin=${2:-$(dirname "$0")/../build/bin}
bench="$bin/vessoly-bench"
dir="$work/docs"
mib=1048576

# A bid's documents: sealed PDFs are mostly incompressible, the rest text.
mkdir -p "$dir"
if [ ! -f "$work/docs.done" ]; then
  for i in $(seq -w 1 52); do
    openssl enc -aes-128-ctr -nosalt -K 00112233445566778899aabbccddeeff -iv "$i" </dev/zero 2>/dev/null |
      head -c $((4 * mib)) >"$dir/sealed-$i.pdf" || true
  done
  /usr/bin/python3 - "$dir" $((4 * mib)) <<'EOF'
import random, sys
rnd = random.Random(7)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 11)))
         for _ in range(20000)]
for n in range(32):
    out, size = [], 0
    while size < int(sys.argv[2]):
        line = ' '.join(rnd.choices(words, k=rnd.randint(4, 16))) + '.\r\n'
        out.append(line)
        size += len(line)
    with open(f'{sys.argv[1]}/text-{n:02d}.txt', 'wb') as f:
        f.write(''.join(out).encode()[:int(sys.argv[2])])
EOF
  touch "$work/docs.done"
fi

full="$work/full.zip"
rm -f "$full"
"$bench" zip-pack "$dir" "$full" 0 >/dev/null
# Cut in the middle of the central directory: no end record is left.
cd_offset=$(/usr/bin/python3 -c "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); print(z.start_dir)" "$full")
size=$(stat -c %s "$full")
head -c $((cd_offset + (size - cd_offset) / 2)) "$full" >"$work/cut.zip"
{ head -c $((2 * mib)) /dev/urandom | tr -d 'P'; cat "$work/cut.zip"; } >"$work/junk-cut.zip"

measure() {  # label command...: prints label, wall seconds, peak KiB
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  read -r wall rss < <(tail -n 1 "$work/time.txt")
  printf '%s\t%s\t%s' "$label" "$wall" "$rss"
}
files() { if [ -d "$1" ]; then find "$1" -type f | wc -l; else echo 0; fi; }

printf 'command\twall_s\tpeak_KiB\tentries\n'
for archive in cut junk-cut; do
  zip="$work/$archive.zip"
  printf '# %s: %s bytes\n' "$archive.zip" "$(stat -c %s "$zip")"
  rm -rf "$work/ours" "$work/7zz"
  sync
  line=$(measure "vessoly-bench zip-unpack $archive.zip DIR --recover" "$bench" zip-unpack "$zip" "$work/ours" --recover)
  printf '%s\t%s\n' "$line" "$(files "$work/ours")"
  sync
  line=$(measure "7zz x $archive.zip" 7zz x -y -o"$work/7zz" "$zip")
  printf '%s\t%s\n' "$line" "$(files "$work/7zz")"
  if diff -r "$work/ours" "$work/7zz" >/dev/null 2>&1; then echo "same files"; else echo "files differ"; fi
done
