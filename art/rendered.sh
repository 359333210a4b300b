# Sourced by the renderers, so that they render again only what changed. A unit's record holds a
# hash of what it is rendered from (read on stdin) and the hashes of its outputs. The records stay
# out of git: a fresh clone renders everything once.
records=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/.rendered

# Prints the record that UNIT would have now.
record() {  # UNIT OUTPUT...
  sha256sum | cut -d ' ' -f 1
  local output
  for output in "${@:2}"; do
    if [[ -f $output ]]; then
      echo "$(sha256sum <"$output" | cut -d ' ' -f 1) ${output##*/}"
    else
      echo "missing ${output##*/}"
    fi
  done
}

# Whether UNIT's outputs are what its sources rendered last time.
unchanged() {  # UNIT OUTPUT...
  [[ -f $records/$1 && $(record "$@") == "$(<"$records/$1")" ]]
}

remember() {  # UNIT OUTPUT...
  mkdir -p "$(dirname "$records/$1")"
  record "$@" >"$records/$1.new"
  mv "$records/$1.new" "$records/$1"
}
