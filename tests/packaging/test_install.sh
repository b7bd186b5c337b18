#!/usr/bin/env bash
# Installs the build into a DESTDIR and builds the Debian package from it, then checks both:
# the exact file list, the programs running from the installed tree without LD_LIBRARY_PATH,
# the desktop entry, metainfo and MIME package validated by their tools, the package holding the
# same files with its library dependencies, lintian without errors, and the MIME type of an
# .icl file once the package's MIME data is installed.
set -euo pipefail
build=$1 source=$2 cmake=$3 cpack=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether the text holds a match of the pattern. (A pipe into grep -q would end the writer with
# SIGPIPE as soon as grep has its match, which pipefail reports as a failure.)
holds() { grep -q -- "$2" <<<"$1"; }

# The private library folder follows the build's GNU library folder (lib or lib/<triplet>).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[[ -n $libdir ]] || fail "no CMAKE_INSTALL_LIBDIR in the cache"
gui=$([[ -x $build/bin/vellorin ]] && echo yes || echo no)
expected() {
  sed "s|LIBDIR|$libdir|" "$source/tests/packaging/expected-files.txt" | while read -r f; do
    if [[ $f == */SCREENSHOTS ]]; then
      for s in "$source"/docs/screenshots/*; do echo "${f%SCREENSHOTS}$(basename "$s")"; done
    elif [[ $f == usr/bin/vellorin && $gui == no ]]; then :
    else echo "$f"; fi
  done | sort
}
listing() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

# 1. The install.
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >/dev/null
diff <(expected) <(listing "$work/root") || fail "installed files differ from the expected list"

# 2. The installed programs find their libraries by themselves.
cli="$work/root/usr/bin/vellorin-cli"
holds "$(readelf -d "$cli")" 'RUNPATH.*\$ORIGIN' || fail "vellorin-cli has no RUNPATH"
for lib in RaZaruv ZaRedir; do
  holds "$(readelf -d "$work/root/usr/$libdir/vellorin/lib$lib.so.4.0")" "SONAME.*lib$lib.so.4" ||
    fail "lib$lib has no versioned SONAME"
done
version=$(env LD_LIBRARY_PATH= "$cli" --version)
[[ $version == *"Vellorin 4.0"* ]] || fail "installed --version printed '$version'"
holds "$(env LD_LIBRARY_PATH= "$cli" info "$build/demo/Demo.icl")" $'^1\t' || fail "installed info read no icon"
if [[ $gui == yes ]]; then
  holds "$(ldd "$work/root/usr/bin/vellorin")" 'libRaZaruv.so.4 => .*'"$work/root" ||
    fail "vellorin does not resolve libRaZaruv inside the installed tree"
fi

# 3. The desktop files pass their validators.
desktop-file-validate "$work/root/usr/share/applications/vellorin.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.vellorin.Vellorin.metainfo.xml" >/dev/null ||
  fail "metainfo"
xmllint --noout "$work/root/usr/share/mime/packages/vellorin.xml" || fail "MIME package"

# 4. The package holds the same files and names the libraries it needs.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/vellorin_*.deb)
dpkg-deb -x "$deb" "$work/unpacked"
# cpack installs the package for /usr; the same files as the install above.
diff <(expected) <(listing "$work/unpacked") || fail "package files differ from the install"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libpng16-16 libjpeg62-turbo libtiff6; do
  [[ $gui == no && $needed == libqt6widgets6 ]] && continue
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
errors=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep '^E:' || true)
[[ -z $errors ]] || fail "lintian errors: $errors"

# 5. An .icl file is an icon library once the MIME data is installed for the user.
export XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$work/root/usr/share/mime/packages/vellorin.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"
printf 'MZ' >"$work/library.icl"
type=$(XDG_CURRENT_DESKTOP= xdg-mime query filetype "$work/library.icl")
[[ $type == application/x-vellorin-icl ]] || fail "xdg-mime says '$type'"
echo "packaging: all checks passed"
