#!/usr/bin/env bash
# Installs the Debian 12 packages Cruorix needs. Usage: install-deps.sh [run|package|test]
#   run      build and run the program
#   package  and build its Debian package (scripts/package.sh)
#   test     and run the whole test suite (a Firebird server, a print server with a PDF queue,
#            the tools that read printouts back, clang with libFuzzer for the parsers' fuzz
#            targets, the locale sources the tests compile a comma-decimal locale from)
set -euo pipefail
profile=${1:-run}
case "$profile" in run|package|test) ;; *) echo "usage: install-deps.sh [run|package|test]" >&2; exit 2 ;; esac

pkgs=(g++ cmake ninja-build ccache pkg-config qt6-base-dev libgl-dev
      firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
      libzint-dev libsodium-dev libxlsxwriter-dev fonts-dejavu-core
      qt6-translations-l10n)
if [ "$profile" = package ] || [ "$profile" = test ]; then
  pkgs+=(dpkg-dev file binutils)
fi
if [ "$profile" = test ]; then
  pkgs+=(firebird3.0-server poppler-utils zbar-tools xvfb xauth unzip
         cups-daemon cups-client printer-driver-cups-pdf man-db
         clang libclang-rt-14-dev locales)
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# As root apt-get runs directly; otherwise through sudo, keeping the environment.
SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
