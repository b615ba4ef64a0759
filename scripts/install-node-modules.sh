#!/usr/bin/env bash
# Installs the npm packages package-lock.json pins (the DevTools-protocol client the browser
# build's end-to-end test and benchmark use, and axe-core, which audits the page) into
# node_modules, when they are not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f node_modules/.package-lock.json && ! package-lock.json -nt node_modules/.package-lock.json ]]; then
    exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "install-node-modules: the browser tests need Node.js with npm on the PATH" >&2
    exit 1
fi
echo "Installing the npm packages of package-lock.json"
npm ci --no-audit --no-fund --loglevel=error
