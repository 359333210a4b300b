#!/usr/bin/env bash
# Renders the sources in art/ that changed into resources/, installing the tools that this takes.
# Usage: art/render.sh [pictures|sounds]
set -euo pipefail

art=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

pictures() {
  "$art/../scripts/install-packages.sh" pictures
  "$art/pictures/render.sh"
}

sounds() {
  "$art/sound/render.sh"
}

case "$*" in
  "") pictures; sounds ;;
  pictures) pictures ;;
  sounds) sounds ;;
  *) echo "Usage: $0 [pictures|sounds]" >&2; exit 2 ;;
esac
