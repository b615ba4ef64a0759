# The arguments every whole-program benchmark script takes, read the same way (sourced):
#   [path/to/biorhythm [path/to/first.ecr]]; sets root, program and picture (absolute paths).
# shellcheck shell=bash
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/ci/biorhythm}
picture=${2:-$(dirname "$program")/first.ecr}
program=$(realpath -m "$program")
picture=$(realpath -m "$picture")
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 1; }
