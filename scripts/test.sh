#!/usr/bin/env bash
# Installs, builds and runs the whole test suite (CTest).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
scripts/install-deps.sh test
scripts/build.sh
source scripts/fbserver.sh
fbserver_start
trap fbserver_stop EXIT
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
