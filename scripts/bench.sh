#!/usr/bin/env bash
# Builds, makes (once) a demo database of a million persons and runs every benchmark of bench/.
#   scripts/bench.sh [PERSONS]
# The database is kept at $CRUORIX_BENCH_DIR/demo-PERSONS.fdb (default ~/.cache/cruorix-bench) and
# made again only when it is missing. Each benchmark is an executable named bench_* declared
# under bench/; it gets the database path as its argument and a CRUORIX.INI pointing at it
# (CRUORIX_INI), and prints its figures beside the reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PERSONS=${1:-1000000}
BENCH_DIR=${CRUORIX_BENCH_DIR:-$HOME/.cache/cruorix-bench}
DB=$BENCH_DIR/demo-$PERSONS.fdb
BIN=$ROOT/${BUILD_DIR:-build}/bin

scripts/build.sh >/dev/null
mkdir -p "$BENCH_DIR"
if [ "$(id -u)" -ne 0 ]; then
  export FIREBIRD_LOCK=${FIREBIRD_LOCK:-$BENCH_DIR/lock}
  mkdir -p "$FIREBIRD_LOCK"
  chmod 700 "$FIREBIRD_LOCK"
fi
if [ ! -f "$DB" ]; then
  echo "== making $DB ($PERSONS persons; this takes a while)"
  CRUORIX_ADMIN_PASSWORD=${CRUORIX_ADMIN_PASSWORD:-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')} \
    nice "$BIN/cruorix-admin" init-db "$DB" --demo "$PERSONS"
fi

INI=$BENCH_DIR/CRUORIX.INI
printf '[BancodeDados]\nCaminho=%s\n' "$DB" >"$INI"
export CRUORIX_INI=$INI QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), database $DB ($(du -h "$DB" | cut -f1))"
status=0
# every benchmark declared under bench/, including those added later
for name in $(grep -rhoE 'add_executable\(bench_[A-Za-z0-9_]+' bench --include=CMakeLists.txt | sed 's/add_executable(//' | sort -u); do
  echo
  echo "== $name"
  if [ ! -x "$BIN/$name" ]; then
    echo "   (not built)"
    status=1
    continue
  fi
  if ! "$BIN/$name" "$DB"; then
    echo "   ($name failed)"
    status=1
  fi
done
exit $status
