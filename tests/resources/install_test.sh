#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what the desktop reads: the program, a
# desktop entry that passes the validator, the MIME type (a kind of JSON, for *.quillet, shown
# with Quillet's icon) that the shared MIME database compiles, the entry's claim on that type,
# and the icon where icon themes look. The checks that need desktop-file-utils or
# shared-mime-info run when they are installed.
#
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/studio.velmora.quillet.desktop"
test -x "$prefix/bin/quillet" || fail "the program is not installed"
test -f "$entry" || fail "the desktop entry is not installed"
test -f "$prefix/share/mime/packages/studio.velmora.quillet.xml" || fail "the MIME type is not installed"
test -f "$prefix/share/icons/hicolor/scalable/apps/studio.velmora.quillet.svg" || fail "the icon is not installed"

# The widget host, its own desktop entry, and the extension where the host looks for it: the
# installed host must find it there and keep running (timeout's 124), not stop for want of it.
widgets_entry="$prefix/share/applications/studio.velmora.quillet.widgets.desktop"
test -x "$prefix/bin/quillet-widgets" || fail "the widget host is not installed"
test -f "$widgets_entry" || fail "the widget host's desktop entry is not installed"
grep -qx 'Exec=quillet-widgets' "$widgets_entry" || fail "the widget host's entry does not start quillet-widgets"
test -n "$(find "$prefix" -path '*/quillet/widgets/saying.so')" || fail "the widget extension is not installed"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/quillet-widgets" >"$prefix/host.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the installed widget host stopped ($status): $(cat "$prefix/host.log")"

grep -qx 'Exec=quillet --add-selection' "$entry" || fail "the entry has no \"Add a saying\" action running quillet --add-selection"
grep -qx 'Name=Add a saying' "$entry" || fail "the action is not named \"Add a saying\""

if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/studio.velmora.quillet.svg" || fail "the icon is not well-formed SVG"
fi

if command -v desktop-file-validate >/dev/null 2>&1; then
  for checked in "$entry" "$widgets_entry"; do
    report=$(desktop-file-validate "$checked" 2>&1) || fail "desktop-file-validate refused $checked: $report"
    [ -z "$report" ] || fail "desktop-file-validate warned: $report"
  done
  report=$(update-desktop-database "$prefix/share/applications" 2>&1) || fail "update-desktop-database failed: $report"
  grep -qx 'application/x-quillet-collection=studio.velmora.quillet.desktop;' "$prefix/share/applications/mimeinfo.cache" \
    || fail "the entry does not open collection files"
else
  echo "desktop-file-validate is not installed: the entry was not validated"
fi

if command -v update-mime-database >/dev/null 2>&1; then
  report=$(update-mime-database "$prefix/share/mime" 2>&1) || fail "update-mime-database refused the MIME type: $report"
  grep -qx 'application/x-quillet-collection application/json' "$prefix/share/mime/subclasses" \
    || fail "a collection is not a kind of JSON"
  grep -q '^[0-9]*:application/x-quillet-collection:\*\.quillet$' "$prefix/share/mime/globs2" \
    || fail "*.quillet files are not collections"
  grep -qx 'application/x-quillet-collection:studio.velmora.quillet' "$prefix/share/mime/icons" \
    || fail "collection files do not show Quillet's icon"
  grep -qx 'application/x-quillet-collection:text-x-generic' "$prefix/share/mime/generic-icons" \
    || fail "collection files have no generic icon to fall back on"
else
  echo "update-mime-database is not installed: the MIME type was not compiled"
fi
echo "ok"
