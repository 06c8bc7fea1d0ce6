#!/usr/bin/env bash
# Configures and builds everything into build/; build/bin is then a complete program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
