#!/usr/bin/env bash
# Takes docs/window.png: the main window on its home page, under a private Xvfb display.
# Needs xvfb and imagemagick (`import`); run after building into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
display=":$((90 + RANDOM % 100))"
runtime=$(mktemp -d)
app=""
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
sleep 1
# A fresh settings folder, English texts: the screenshot does not depend on who takes it.
(cd build/bin && DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime" LANG=C \
  exec ./tovadrin >/dev/null 2>&1) &
app=$!
sleep 3
DISPLAY="$display" import -window root -crop 800x600+0+0 +repage docs/window.png
echo "wrote docs/window.png"
