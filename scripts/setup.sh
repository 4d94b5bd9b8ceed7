#!/usr/bin/env bash
# Fresh machine: install what is missing, build everything (Release) and run the example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRF_TESTS=OFF
cmake --build build -j"$(nproc)"
echo "built:"
find build -maxdepth 2 -type f -executable \( -name tavinp -o -name tavrun -o -name TavlenGUI -o -name 'bench_*' \) | sort
bash scripts/run-example.sh build
