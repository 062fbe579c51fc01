#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time on a copy of its corpus (the checkout is never
# written). Fails on a crash, a hang, a sanitizer report, a broken promise of the target
# or too much memory; the input that did it is kept in the findings folder.
# Usage: roda-fuzz.sh TARGET CORPUS DICTIONARY SECONDS FINDINGS
set -euo pipefail
alvo=$1 corpus=$2 dicionario=$3 segundos=$4 achados=$5

if [ ! -x "$alvo" ]; then
  echo "fuzz target $alvo was not built (see the build's fuzz project in $(dirname "$alvo"))" >&2
  exit 1
fi
if [ -z "$(ls -A "$corpus" 2>/dev/null)" ]; then
  echo "the corpus $corpus is empty" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -R "$corpus" "$tmp/corpus"
mkdir -p "$achados"
nome=$(basename "$alvo")

set +e
# every file of the corpus is a valid file: each must be accepted as it is
CRUORIX_FUZZ_CORPUS_VALIDO=1 "$alvo" -artifact_prefix="$tmp/" "$tmp"/corpus/* 2>&1 | tail -n 20
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
  echo "$nome: a file of the corpus $corpus is not read as a valid file" >&2
  exit 1
fi

"$alvo" -max_total_time="$segundos" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$dicionario" -artifact_prefix="$achados/$nome-" "$tmp/corpus" 2>&1 | tail -n 60
rc=${PIPESTATUS[0]}
set -e
if [ "$rc" -ne 0 ]; then
  echo "$nome failed (exit $rc); the input is in $achados" >&2
  exit 1
fi
echo "$nome: no crash, hang or broken promise in $segundos s"
