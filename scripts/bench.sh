#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of CI).
set -euo pipefail
QUILLMARSH_WITH_BENCH=1 "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/quillmarsh-bench" "$@"
