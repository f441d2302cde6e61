#!/usr/bin/env bash
# Writes the sample documents' e-invoices and PDFs with the given binary (cii_samples),
# checks every PDF's PDF/A-3 structure, extracts its factur-x.xml, and checks all XML
# files against the CII schema and the EN 16931 rules. The rules run in one Java
# process for all files (a start per file costs seconds). Names every failing file.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="$here/en16931-cii"
bin="${1:?usage: check-samples.sh CII_SAMPLES_BINARY}"
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/out" "$tmp/xml" "$tmp/svrl"
"$bin" "$tmp/out" || { echo "FAILED: $bin could not write the samples"; exit 1; }
failed=()
cp "$tmp"/out/*.xml "$tmp/xml/"
for pdf in "$tmp"/out/*.pdf; do
  name="$(basename "$pdf" .pdf)"
  "$here/check-pdfa3" "$pdf" >/dev/null || { "$here/check-pdfa3" "$pdf"; failed+=("$name.pdf"); }
  pdfdetach -savefile factur-x.xml -o "$tmp/xml/$name.im-pdf.xml" "$pdf" 2>/dev/null || failed+=("$name.pdf (kein factur-x.xml)")
done
for f in "$tmp"/xml/*.xml; do
  xmllint --noout --nonet --schema "$data/xsd-d16b/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd" "$f" 2>"$tmp/xsd.txt" \
    || { sed 's/^/  /' "$tmp/xsd.txt"; failed+=("$(basename "$f") (Schema)"); }
done
java -cp /usr/share/java/Saxon-HE.jar net.sf.saxon.Transform -s:"$tmp/xml" -xsl:"$data/xslt/EN16931-CII-validation.xslt" \
  -o:"$tmp/svrl" >/dev/null 2>"$tmp/saxon.txt" || { cat "$tmp/saxon.txt"; echo "FAILED: the rules did not run"; exit 1; }
bad="$(python3 - "$tmp/svrl" <<'PY'
import sys, os, xml.etree.ElementTree as ET
ns = '{http://purl.oclc.org/dsdl/svrl}'
for name in sorted(os.listdir(sys.argv[1])):
    root = ET.parse(os.path.join(sys.argv[1], name)).getroot()
    for fa in root.iter(ns + 'failed-assert'):
        if fa.get('flag', 'fatal') == 'fatal':
            text = ' '.join((fa.findtext(ns + 'text') or '').split())
            print(f"{name}: {fa.get('id', '')}: {text}", file=sys.stderr)
            print(name)
PY
)"
[[ -z "$bad" ]] || failed+=($(echo "$bad" | sort -u))
((${#failed[@]} == 0)) || { echo "FAILED: ${failed[*]}"; exit 1; }
echo "all $(ls "$tmp"/xml/*.xml | wc -l) e-invoices and $(ls "$tmp"/out/*.pdf | wc -l) PDFs valid"
