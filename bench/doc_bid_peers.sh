#!/usr/bin/env bash
# The outside tools doing the steps of the document-mode bid on a folder of PDFs, one after
# the other: split zip in 10 MB parts, DES-CBC of every part and of the offer, md5sum of
# all, and a zip of each final folder. Prints the sum of the steps' times.
#   doc_bid_peers.sh PDF-DIR WORK-DIR
set -euo pipefail
src=$(cd "$1" && pwd); mkdir -p "$2"; work=$(cd "$2" && pwd)
rm -rf "$work" && mkdir -p "$work/des" "$work/undes"
key=$(printf 'Ab3dEf7h' | od -An -tx1 | tr -d ' \n')
printf '{"SupplierBidForBO":{}}' > "$work/offer.txt"
start=$(date +%s.%N)
(cd "$src" && zip -q -s 10m -j "$work/undes/bid.zip" ./*.pdf)
for f in "$work"/undes/bid.z* "$work/offer.txt"; do
  openssl enc -des-cbc -provider legacy -provider default -K "$key" -iv "$key" -in "$f" -out "$work/des/$(basename "$f").enc"
done
md5sum "$work"/des/* "$work"/undes/* > "$work/md5.txt"
(cd "$work/undes" && zip -q -0 "$work/backup.zip" ./*)
(cd "$work/des" && zip -q -0 "$work/bid.zip" ./*)
end=$(date +%s.%N)
echo "peers: $(echo "$end - $start" | bc) s"
