#!/usr/bin/env bash
# Synthesises the music and the sound effects into resources/, then checks their levels.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..

"$root/scripts/install-packages.sh" sounds
# Debian's numpy is visible only to Debian's own Python.
/usr/bin/python3 -B "$here/render.py" "$root/resources"
"$here/check.sh"
