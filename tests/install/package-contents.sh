#!/usr/bin/env bash
# package-contents.sh SOURCE_DIR BUILD_DIR VERSION: makes the Debian package
# with scripts/package.sh from BUILD_DIR (no second build) and checks what a
# user installs: its name, control fields and dependencies, its files, the
# menu entry, the AppStream description, and lintian's verdict.
set -euo pipefail
source_dir=$1 build=$2 version=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

out=$(mktemp -d)
trap 'rm -rf -- "$out"' EXIT
package=$(LEKERDEZ_BUILD_DIR=$build "$source_dir/scripts/package.sh" "$out" | tail -n 1)
arch=$(dpkg --print-architecture)
[[ $package == "$out/lekerdez_${version}_${arch}.deb" && -f $package ]] ||
  { echo "FAIL: package.sh's last line is not the package: '$package'" >&2; exit 1; }

field() { dpkg-deb --field "$package" "$1"; }
[[ $(field Package) == lekerdez ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no Maintainer or Description"
# The client library, the embedded engine and Qt's translations are loaded
# at run time, so no tool finds them in the program; the Qt libraries come
# from dpkg-shlibdeps. The engine is the installed one (Firebird 3 on
# Debian 12, 4 on Debian 13), and Debian 13 names the Qt libraries with a
# t64 suffix.
depends=$(field Depends)
engine=$(dpkg-query -W -f='${Package} ${Status}\n' 'firebird*-server-core' 2>/dev/null |
  awk '$NF == "installed" { print $1 }' | sort -V | tail -n 1)
[[ -n $engine ]] || fail "no firebird*-server-core installed here"
for dependency in libfbclient2 "$engine" qt6-translations-l10n libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  [[ ",$depends," =~ ,\ ?${dependency}(t64)?[\ ,] ]] || fail "Depends lacks $dependency: $depends"
done

contents=$(dpkg-deb --contents "$package" | awk '{print $6}')
expected=(
  ./usr/bin/lekerdez
  ./usr/share/applications/lekerdez.desktop
  ./usr/share/icons/hicolor/scalable/apps/lekerdez.svg
  ./usr/share/icons/hicolor/48x48/apps/lekerdez.png
  ./usr/share/icons/hicolor/256x256/apps/lekerdez.png
  ./usr/share/metainfo/lekerdez.metainfo.xml
  ./usr/share/man/man1/lekerdez.1.gz
  ./usr/share/doc/lekerdez/copyright
  ./usr/share/doc/lekerdez/changelog.gz
)
for file in "${expected[@]}"; do
  grep -qxF -- "$file" <<<"$contents" || fail "the package lacks $file"
done
if [[ $(grep -c '^\./usr/bin/.' <<<"$contents") != 1 ]]; then
  fail "more than the program in /usr/bin: $(grep '^\./usr/bin/.' <<<"$contents" | tr '\n' ' ')"
fi

tree=$out/tree
dpkg-deb --extract "$package" "$tree"
desktop=$tree/usr/share/applications/lekerdez.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"
for line in "Name=Lekérdező" "Exec=lekerdez" "Icon=lekerdez" "Categories=Development;Database;" \
  "Comment=SQL-utasítások futtatása egy Firebird-adatbázison és a kapott sorok megtekintése"; do
  grep -qxF -- "$line" "$desktop" || fail "the menu entry lacks '$line'"
done
file --brief "$tree/usr/bin/lekerdez" | grep -q ', stripped' || fail "the program is not stripped"
# The component id is not in reverse-DNS form and there is no homepage (two
# warnings): the project has no domain of its own to name either by. Every
# other warning, and every error, fails.
metainfo=$tree/usr/share/metainfo/lekerdez.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$out/appstream.log" 2>&1 || true
findings=$(grep -E '^ *[EW]:' "$out/appstream.log" |
  grep -vE '^ *W: [^ ]* (cid-desktopapp-is-not-rdns|url-homepage-missing)( |$)' || true)
[[ -z $findings ]] || fail "AppStream: $findings"
grep -qE "<release version=\"$version\" date=\"[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])\"" \
  "$metainfo" || fail "no release $version with a valid date"
manual=$(MANWIDTH=200 man --local-file --no-hyphenation --no-justification \
  "$tree/usr/share/man/man1/lekerdez.1.gz" 2>&1 | col -b)
grep -q "^lekerdez $version" <<<"$manual" || fail "the manual page's footer lacks the version"
for topic in --database --user --password-file --charset ISC_USER ISC_PASSWORD FIREBIRD_LOCK \
  "chmod 600" "host/port:path" "embedded engine" "code page"; do
  grep -qF -- "$topic" <<<"$manual" || fail "the manual page does not mention $topic"
done

# From Debian 13 on, lintian runs the same validation and counts those two
# warnings as a failure of its own; the check above stands in for it.
suppressed=()
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
  suppressed=(--suppress-tags appstream-metadata-validation-failed)
fi
if ! lintian --fail-on error,warning "${suppressed[@]}" "$package" >"$out/lintian.log" 2>&1; then
  fail "lintian: $(cat "$out/lintian.log")"
fi

if ((failures)); then
  echo "package-contents: $failures check(s) failed" >&2
  exit 1
fi
echo "package-contents: $package passed every check"
