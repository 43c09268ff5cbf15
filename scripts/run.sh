#!/usr/bin/env bash
# Installs what the build needs, builds the release configuration and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset release -j "$(nproc)"
./build/release/bench/ortel-bench
