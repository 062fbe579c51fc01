#!/usr/bin/env bash
# Installs, builds, prepares the embedded demo database and starts Cruorix.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
scripts/install-deps.sh run
scripts/build.sh
BIN=$ROOT/build/bin
# the demo database and its CRUORIX.INI, the first time
scripts/demo.sh "$BIN/cruorix-admin" "$ROOT/build/demo" "$BIN/CRUORIX.INI"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "Nenhuma tela encontrada. Para executar o Cruorix sem tela: xvfb-run -a $BIN/cruorix (instale antes o pacote xvfb)"
  exit 1
fi
exec "$BIN/cruorix" "$@"
