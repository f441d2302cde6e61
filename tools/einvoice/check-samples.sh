#!/usr/bin/env bash
# Writes the sample documents' e-invoices with the given binary (cii_samples) and runs
# the EN 16931 checker on each file. Fails when any file fails; names every failing file.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="${1:?usage: check-samples.sh CII_SAMPLES_BINARY}"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
"$bin" "$tmp" || { echo "FAILED: $bin could not write the samples"; exit 1; }
failed=()
for f in "$tmp"/*.xml; do
  "$here/check-cii" "$f" || failed+=("$(basename "$f")")
done
((${#failed[@]} == 0)) || { echo "FAILED: ${failed[*]}"; exit 1; }
echo "all $(ls "$tmp"/*.xml | wc -l) e-invoices valid"
