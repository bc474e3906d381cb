#!/usr/bin/env bash
# Packs a folder of three 100 MB files (random, text, binaries) with
#   vessoly-bench zip-pack DIR ZIP 10 --threads N
# and, side by side in the same run, pigz -6 -c -p N of a tar of the same files, for 1, 4 and
# all cores; prints wall time, output size and peak memory of each.
#   bench/zip_pack_vs_pigz.sh WORKDIR [BUILD_BIN_DIR]
set -euo pipefail
work=${1:?usage: zip_pack_vs_pigz.sh WORKDIR [BUILD_BIN_DIR]}
bin=${2:-$(dirname "$0")/../build/bin}
bench="$bin/vessoly-bench"
dir="$work/three"
mib=$((100 * 1048576))

mkdir -p "$dir"
if [ ! -f "$dir/random.bin" ]; then
  openssl enc -aes-128-ctr -nosalt -K 00112233445566778899aabbccddeeff -iv 0 </dev/zero 2>/dev/null |
    head -c $mib >"$dir/random.bin" || true
fi
if [ ! -f "$dir/text.txt" ]; then
  # 8 MiB of words, repeated: deflate looks 32 KiB back, so the repeats gain it nothing.
  /usr/bin/python3 - "$dir/text.txt" $mib <<'EOF'
import random, sys
rnd = random.Random(20)
words = [''.join(rnd.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rnd.randint(2, 11)))
         for _ in range(20000)]
weights = [1.0 / (i + 1) for i in range(len(words))]
lines, done = [], 0
while done < 8 * 1048576:
    line = ' '.join(rnd.choices(words, weights, k=rnd.randint(4, 16))) + '.\r\n'
    lines.append(line)
    done += len(line)
chunk = ''.join(lines).encode()
size = int(sys.argv[2])
with open(sys.argv[1], 'wb') as f:
    for _ in range(size // len(chunk)):
        f.write(chunk)
    f.write(chunk[:size % len(chunk)])
EOF
fi
if [ ! -f "$dir/binaries.bin" ]; then
  find /usr/lib/x86_64-linux-gnu /usr/bin -maxdepth 1 -type f -size +8k -print0 | sort -z |
    xargs -0 cat 2>/dev/null | head -c $mib >"$dir/binaries.bin" || true
fi
[ -f "$work/three.tar" ] || tar -cf "$work/three.tar" -C "$work" three

all=$(nproc)
measure() {  # label command...: prints label, wall seconds, peak KiB
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null
  read -r wall rss <"$work/time.txt"
  printf '%s\t%s\t%s\n' "$label" "$wall" "$rss"
}
printf 'command\twall_s\tpeak_KiB\tbytes\n'
for n in 1 4 "$all"; do
  rm -rf "$work/zip" && mkdir -p "$work/zip"
  line=$(measure "vessoly-bench zip-pack $dir $work/zip/bid.zip 10 --threads $n" \
    "$bench" zip-pack "$dir" "$work/zip/bid.zip" 10 --threads "$n")
  printf '%s\t%s\n' "$line" "$(cat "$work"/zip/bid.zip* | wc -c)"
  line=$(measure "pigz -6 -c -p $n three.tar" sh -c "pigz -6 -c -p $n '$work/three.tar' >'$work/three.tar.gz'")
  printf '%s\t%s\n' "$line" "$(stat -c %s "$work/three.tar.gz")"
done
