#!/usr/bin/env bash
# Sets up, builds and runs every test (the integration tests start real LibreOffice processes).
set -euo pipefail
"$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 900 "$@"
