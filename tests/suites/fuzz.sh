#!/usr/bin/env bash
# Every parser of outside input under libFuzzer (ASan + UBSan) for a short while, so that a
# regression is caught: scripts/fuzz with 20 seconds a target.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz "${KESTROVA_FUZZ_SECONDS:-20}"
