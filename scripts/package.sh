#!/usr/bin/env bash
# Builds the Debian package of Cruorix from the build tree (built first when needed):
#   scripts/package.sh [OUTDIR]        (default: build/package)
# then, on a Debian 12 machine: apt-get install ./cruorix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}
OUT=${1:-$BUILD_DIR/package}
scripts/install-deps.sh package
scripts/build.sh
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
rm -f "$OUT"/cruorix_*.deb
(cd "$BUILD_DIR" && cpack -G DEB -B "$OUT" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log" >&2; exit 1; }
rm -rf "$OUT/_CPack_Packages"
ls "$OUT"/cruorix_*.deb
