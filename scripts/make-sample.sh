#!/usr/bin/env bash
# Writes the sample content of a build folder: make-sample.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: make-sample.sh BUILD_DIR}
if [ -x "$build/game/bin/samplegen" ]; then
  "$build/game/bin/samplegen" "$build/game"
fi
