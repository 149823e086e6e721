#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# A second run finds everything in place and never touches apt.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest
  # Firebird: client library and headers, the embedded engine (server-core,
  # pulled by the server), isql-fb and the server binary the tests start
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  # fuzzing and sanitizers; the code style check
  clang libclang-rt-14-dev clang-format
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
)

declare -A installed=()
while read -r name state; do
  if [[ $state == "install ok installed" ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The server package starts the system service on 3050. Nothing here uses
  # it (tests run their own server on another port, the program opens its
  # file embedded), so stop it again when it was this run that brought it in.
  if [[ -z ${installed[firebird3.0-server]:-} ]]; then
    as_root invoke-rc.d firebird3.0 stop >/dev/null 2>&1 || true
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
