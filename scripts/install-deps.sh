#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# A second run finds everything in place and never touches apt.
#
# The Firebird and the clang are the release's own: Firebird 4 where the
# archive has it (Debian 13 and the releases built on it), else Firebird 3
# (Debian 12), and the compiler runtime of the clang the release ships.
set -euo pipefail

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

die() {
  echo "install-deps: $*" >&2
  exit 1
}

is_installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]
}

has_candidate() {
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }')
  [[ -n $candidate && $candidate != "(none)" ]]
}

apt_updated=
apt_update() {
  [[ -n $apt_updated ]] && return 0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  apt_updated=1
}

# The Firebird series (4.0 or 3.0) installed, else the newest the archive
# offers.
firebird_series() {
  local series
  for series in 4.0 3.0; do
    is_installed "firebird$series-server" && { echo "$series"; return 0; }
  done
  for attempt in 1 2; do
    for series in 4.0 3.0; do
      has_candidate "firebird$series-server" && { echo "$series"; return 0; }
    done
    [[ $attempt == 1 ]] && apt_update >&2
  done
  die "neither firebird4.0-server nor firebird3.0-server is in this release's archive (Debian 12 and 13 have one of them)"
}

# The major version of the clang package's compiler (clang depends on
# clang-<major>).
clang_major() {
  local depends
  if is_installed clang; then
    depends=$(dpkg-query -W -f='${Depends}' clang)
  else
    has_candidate clang || apt_update >&2
    depends=$(apt-cache show clang 2>/dev/null | sed -n 's/^Depends: //p' | head -n 1)
  fi
  [[ $depends =~ clang-([0-9]+) ]] || die "cannot tell which clang the clang package brings"
  echo "${BASH_REMATCH[1]}"
}

series=$(firebird_series)
clang=$(clang_major)

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest
  # Firebird: client library and headers, the embedded engine (server-core,
  # pulled by the server), isql-fb and the server binary the tests start
  "firebird$series-server" "firebird$series-server-core" "firebird$series-utils" firebird-dev libfbclient2
  # fuzzing and sanitizers; the code style check
  clang "libclang-rt-$clang-dev" clang-format
  # screenshots under a virtual display
  xvfb xauth imagemagick fonts-dejavu-core fonts-dejavu-extra
  # the tests that drive the program on a virtual display from outside, in
  # the users' Hungarian session
  xdotool x11-utils xclip locales
  # fonts for the scripts the text view's tests draw (Devanagari, Thai, CJK,
  # colour emoji; DejaVu has Latin, Arabic and Hebrew)
  fonts-lohit-deva fonts-tlwg-garuda-ttf fonts-wqy-microhei fonts-noto-color-emoji
  # Qt's own Hungarian texts (the text boxes' context menu), and a screen
  # reader's view of the window: AT-SPI on a private session bus
  qt6-translations-l10n at-spi2-core python3-pyatspi dbus-daemon dbus-bin
  # the desktop files (PNG icons from the SVG) and the Debian package with
  # its checks
  librsvg2-bin gzip dpkg-dev file lintian desktop-file-utils appstream man-db bsdextrautils
  # the Debian 13 root that ./test builds and tests in (scripts/debian13-root.sh)
  debootstrap
)

declare -A installed=()
while read -r name state; do
  if [[ $state == "install ok installed" ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  apt_update
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The server package starts the system service on 3050. Nothing here uses
  # it (tests run their own server on another port, the program opens its
  # file embedded), so stop it again when it was this run that brought it in.
  if [[ -z ${installed[firebird$series-server]:-} ]]; then
    as_root invoke-rc.d "firebird$series" stop >/dev/null 2>&1 || true
  fi
fi

# The embedded engine keeps its lock files here; tmpfiles.d makes it at boot,
# but a /tmp cleaned since then lacks it.
if [[ ! -d /tmp/firebird ]]; then
  as_root install -d -m 0770 -o firebird -g firebird /tmp/firebird
fi

# The users' session is Hungarian; the tests run the program under it.
# locale-gen builds every locale named in locale.gen, so the entry is enabled
# there rather than built alone, which the next locale-gen would drop.
if ! locale -a 2>/dev/null | grep -qx 'hu_HU\.utf8'; then
  as_root sed -i -E 's/^#[[:space:]]*(hu_HU\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  grep -qx 'hu_HU.UTF-8 UTF-8' /etc/locale.gen \
    || echo 'hu_HU.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
