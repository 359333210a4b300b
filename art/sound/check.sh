#!/usr/bin/env bash
# Holds the sounds in resources/ to the levels that players need; render.sh runs it too.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..

"$root/scripts/install-packages.sh" sound-check
/usr/bin/python3 -B "$here/check.py" "$root/resources"
