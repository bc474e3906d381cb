#!/usr/bin/env bash
# The PDF writer and its peers as whole processes, side by side in one run: every pair runs
# ROUNDS times in turn and the medians of the wall times are compared.
#   vessoly-bench offer-pdf 1000 OUT-DIR   bench/reportlab_offer.py 1000 OUT-DIR
#   vessoly-bench emf-replay FILE OUT.pdf  emf2svg-conv -i FILE -o OUT.svg, then gzip -6 of it
#                                          (FILE: 100,000 records written by emf-sample)
#   vessoly-bench pdf-text 100 OUT         bench/reportlab_text.py 100 OUT
# Every PDF written is then opened by qpdf --check, poppler (pdftotext) and MuPDF (mutool,
# when it is installed).
#   bench/pdf_peers.sh WORKDIR [BUILD_BIN_DIR] [ROUNDS]
set -euo pipefail
work=${1:?usage: pdf_peers.sh WORKDIR [BUILD_BIN_DIR] [ROUNDS]}
here=$(cd "$(dirname "$0")" && pwd)
bin=${2:-$here/../build/bin}
rounds=${3:-7}
bench="$bin/vessoly-bench"
mkdir -p "$work"
work=$(cd "$work" && pwd)

ms() {  # command...: runs it quietly, prints its wall time in milliseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m / 1000}'; }

"$bench" emf-sample 100000 "$work/sample.emf" >/dev/null
emf_peer() { emf2svg-conv -i "$work/sample.emf" -o "$work/sample.svg" && gzip -6 -c "$work/sample.svg" >"$work/sample.svgz"; }

pair() {  # label, then "ours" and "peer" as two function names
  local label=$1 ours=$2 peer=$3 a=() b=()
  "$ours" >/dev/null 2>&1 && "$peer" >/dev/null 2>&1  # warm the caches
  for _ in $(seq "$rounds"); do
    a+=("$(ms "$ours")")
    b+=("$(ms "$peer")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  printf '%s\t%s ms\t%s ms\t%s\n' "$label" "$ma" "$mb" "$(awk -v x="$ma" -v y="$mb" 'BEGIN {printf "%.2fx", x / y}')"
}

offer_ours() { "$bench" offer-pdf 1000 "$work/offer"; }
offer_peer() { /usr/bin/python3 "$here/reportlab_offer.py" 1000 "$work/offer"; }
emf_ours() { "$bench" emf-replay "$work/sample.emf" "$work/sample.pdf"; }
text_ours() { "$bench" pdf-text 100 "$work/text.pdf"; }
text_peer() { /usr/bin/python3 "$here/reportlab_text.py" 100 "$work/text-reportlab.pdf"; }

mkdir -p "$work/offer"
"$bench" offer-pdf 1000 "$work/offer" >/dev/null  # the QR picture the peer reads
printf 'what\tours\tpeer\tours/peer\n'
pair "offer-pdf 1000 / reportlab_offer.py" offer_ours offer_peer
pair "emf-replay 100000 records / emf2svg-conv + gzip -6" emf_ours emf_peer
pair "pdf-text 100 / reportlab_text.py" text_ours text_peer

"$bench" offer-pdf 1000 "$work/offer" >/dev/null
for pdf in "$work/offer/price_tbylb.pdf" "$work/offer/price_fxbjb.pdf" "$work/sample.pdf" "$work/text.pdf"; do
  qpdf --check "$pdf" >/dev/null
  pdftotext "$pdf" - >/dev/null
  if command -v mutool >/dev/null; then mutool draw -q -o /dev/null "$pdf" 2>&1 | (! grep -i error); fi
  echo "opened by every reader: $pdf"
done
