#!/usr/bin/env bash
# Installs the pinned browser driver into the given work folder, once per lock file, so that
# later runs need no network, then runs the browser test with the remaining arguments.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"
shift

for command in node npm /usr/bin/chromium; do
    command -v "$command" >/dev/null || {
        echo "browser test: $command is missing; scripts/setup.sh installs it" >&2
        exit 1
    }
done

mkdir -p "$work"
installed="$work/node_modules/.installed-lock.json"
if ! cmp -s "$here/package-lock.json" "$installed"; then
    cp "$here/package.json" "$here/package-lock.json" "$work/"
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$here/package-lock.json" "$installed"
fi

exec node "$here/browser-test.mjs" --modules "$work/node_modules" "$@"
