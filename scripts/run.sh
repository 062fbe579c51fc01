#!/usr/bin/env bash
# Installs, builds, prepares the embedded demo database and starts Cruorix.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
scripts/install-deps.sh run
scripts/build.sh
BIN=$ROOT/build/bin
DB=$ROOT/build/demo/cruorix.fdb
mkdir -p "$ROOT/build/demo"
if [ ! -f "$DB" ]; then
  if [ -z "${CRUORIX_ADMIN_PASSWORD:-}" ]; then
    CRUORIX_ADMIN_PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)
    echo "Demo database: user ADMIN, password $CRUORIX_ADMIN_PASSWORD (shown once; keep it)"
  fi
  CRUORIX_ADMIN_PASSWORD=$CRUORIX_ADMIN_PASSWORD "$BIN/cruorix-admin" init-db "$DB" --demo "${CRUORIX_DEMO_PERSONS:-2000}" </dev/null
fi
# The INI holds the database password: readable by its owner only.
if [ ! -f "$BIN/CRUORIX.INI" ]; then
  (umask 077; cat > "$BIN/CRUORIX.INI") <<INI
[BancodeDados]
Caminho=$DB
Usuario=SYSDBA
Senha=

[Relatorios]
Caminho=$ROOT/templates

[ImportarMatrix]
Caminho=$ROOT/build/demo/importar

[ImportarImunoLab]
Caminho=$ROOT/build/demo/importar

[UNIDADE_TRANSFUSIONAL]
ID_UND_TRANSF=1
INI
fi
chmod 600 "$BIN/CRUORIX.INI"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display found. To run Cruorix without one: xvfb-run -a $BIN/cruorix (install the package xvfb first)"
  exit 1
fi
exec "$BIN/cruorix" "$@"
