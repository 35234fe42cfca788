#!/bin/sh
# Makes a gzipped manual page from a program's --help with help2man:
#
#   make-man-page.sh PROGRAM VERSION SUMMARY INCLUDE OUT.1.gz [--commands]
#
# INCLUDE is a help2man include file (extra sections). With --commands, the
# page gets a COMMANDS section as well: every command that "PROGRAM --help"
# lists under "Commands:", with its own "PROGRAM COMMAND --help".
#
# The pages are English: the program runs in an English locale (in the C
# locale, which help2man sets, it would speak Chinese), through a wrapper
# of the same name, after which help2man names the page.
set -eu
program=$1 version=$2 summary=$3 include=$4 out=$5 commands=${6:-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zentro-man.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
name=$(basename "$program")
real=$(cd "$(dirname "$program")" && pwd)/$name
mkdir "$tmp/bin"
printf '#!/bin/sh\nunset LANGUAGE LC_MESSAGES\nLANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 exec "%s" "$@"\n' "$real" \
  >"$tmp/bin/$name"
chmod +x "$tmp/bin/$name"
program=$tmp/bin/$name
cp "$include" "$tmp/extra.h2m"
if [ "$commands" = --commands ]; then
  names=$("$program" --help | awk '/^Commands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
  [ -n "$names" ] || { echo "make-man-page.sh: $program --help lists no commands" >&2; exit 1; }
  {
    echo "[COMMANDS]"
    for c in $names; do
      printf '.SS %s\n.nf\n' "$c"
      # The help as it stands, in roff: \ - and leading . ' escaped.
      "$program" "$c" --help >"$tmp/help"
      sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" "$tmp/help"
      printf '.fi\n'
    done
  } >>"$tmp/extra.h2m"
fi
help2man --locale=C.UTF-8 --no-info --version-string="$version" --name="$summary" --include="$tmp/extra.h2m" \
  --output="$tmp/$name.1" "$program"
gzip -9n <"$tmp/$name.1" >"$out.part"
mv "$out.part" "$out"
