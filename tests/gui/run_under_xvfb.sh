#!/usr/bin/env bash
# Runs a test program on the X11 platform under a private Xvfb server; exit 77 (skipped) when
# xvfb-run is not installed.
command -v xvfb-run >/dev/null || { echo "xvfb-run not installed: skipped"; exit 77; }
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
