#!/usr/bin/env bash
# Prepares the embedded demo of scripts/run.sh: the demo database (when it is not there yet)
# and the CRUORIX.INI that points at it (when it is not there yet; an INI of an older demo
# gets the installation codes it lacked).
#   scripts/demo.sh CRUORIX-ADMIN DEMO-FOLDER INI
# The passwords of ADMIN and of the collection user COLETA.DEMO come from
# CRUORIX_ADMIN_PASSWORD and CRUORIX_COLETA_PASSWORD, or are generated and shown once; the
# database keeps only their hashes and the INI never holds them.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "uso: scripts/demo.sh CRUORIX-ADMIN PASTA-DA-DEMO INI" >&2
  exit 2
fi
ADMIN=$1
DEMO=$2
INI=$3
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DB=$DEMO/cruorix.fdb
mkdir -p "$DEMO" "$DEMO/importar"
if [ ! -f "$DB" ]; then
  if [ -z "${CRUORIX_ADMIN_PASSWORD:-}" ]; then
    CRUORIX_ADMIN_PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)
    echo "Banco de demonstração: usuário ADMIN, senha $CRUORIX_ADMIN_PASSWORD (mostrada só desta vez; guarde-a)"
  fi
  # cruorix-admin takes CRUORIX_COLETA_PASSWORD, or makes one and shows it once
  CRUORIX_ADMIN_PASSWORD=$CRUORIX_ADMIN_PASSWORD "$ADMIN" init-db "$DB" --demo "${CRUORIX_DEMO_PERSONS:-2000}" </dev/null
fi

# The installation codes of the demo: the laboratory unit and the facility (collection
# labels), the entity of the transfusion export; ISBT 128 stays off.
instalacao() {
  cat <<INI
[Instalacao]
ChaveEmbaralhamento=SANGU
CodigoLaboratorio=LAB
CodigoEstabelecimento=12345
CodigoEntidade=1234
ISBT128=0
INI
}

# The INI holds the database password: readable by its owner only.
if [ ! -f "$INI" ]; then
  (umask 077; cat > "$INI") <<INI
[BancodeDados]
Caminho=$DB
Usuario=SYSDBA
Senha=

[Relatorios]
Caminho=$ROOT/templates

[ImportarMatrix]
Caminho=$DEMO/importar

[ImportarImunoLab]
Caminho=$DEMO/importar

[UNIDADE_TRANSFUSIONAL]
ID_UND_TRANSF=1

$(instalacao)
INI
elif ! grep -qi '^[[:space:]]*\[instalacao\]' "$INI"; then
  printf '\n%s\n' "$(instalacao)" >> "$INI"
fi
chmod 600 "$INI"
