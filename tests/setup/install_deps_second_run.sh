#!/usr/bin/env bash
# On a machine scripts/install-deps has already set up, a second run must not
# reach apt-get (no network, no sudo prompt): every name it lists must be a
# package dpkg reports installed. apt-get, apt and sudo are replaced by shims
# that log their call and fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
shims="$(mktemp -d)"
trap 'rm -rf "$shims"' EXIT
for tool in apt-get apt sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$shims" >"$shims/$tool"
  chmod +x "$shims/$tool"
done

status=0
PATH="$shims:$PATH" "$root/scripts/install-deps" >"$shims/out" 2>&1 || status=$?
if [ -s "$shims/calls" ]; then
  echo "install-deps ran a package tool on a set-up machine:"
  cat "$shims/calls"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "install-deps failed with $status:"
  cat "$shims/out"
  exit 1
fi
if [ -s "$shims/out" ]; then
  echo "install-deps printed on a set-up machine:"
  cat "$shims/out"
  exit 1
fi
echo "install-deps: nothing to install"
