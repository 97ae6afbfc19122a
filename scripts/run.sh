#!/usr/bin/env bash
# Sets up, builds and starts Quillmarsh.
set -euo pipefail
"$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/quillmarsh" "$@"
