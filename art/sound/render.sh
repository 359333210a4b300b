#!/usr/bin/env bash
# Synthesises the music and the sound effects into resources/ and checks their levels, unless
# nothing that they are made from changed since they were last made.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..
source "$here/../rendered.sh"

"$root/scripts/install-packages.sh" sounds

# Debian's numpy is visible only to Debian's own Python.
python=(/usr/bin/python3 -B)
sources() {
  (cd "$here" && sha256sum ./*.py ./*.sh)
  lame --version | sed -n 1p
  "${python[@]}" -c 'import sys, numpy; print(sys.version, numpy.__version__)'
}
sounds=("$root"/resources/*.mp3)

if sources | unchanged sounds "${sounds[@]}"; then
  echo "Rendering no sounds: nothing that they are made from changed"
  exit
fi
echo "Rendering the ${#sounds[@]} sounds"
"${python[@]}" "$here/render.py" "$root/resources"
"$here/check.sh"
sources | remember sounds "$root"/resources/*.mp3
