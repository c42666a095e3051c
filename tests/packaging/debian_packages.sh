#!/usr/bin/env bash
# The Debian packages CPack makes of the build: what each holds and where, what it depends on, the programs
# rendering from the unpacked files, and lintian.
#   debian_packages.sh CASE   with PILO_BUILD_DIR, PILO_CPACK set (CTest sets them)
# CASE: contents | unpacked | lintian
# Exits 77 (a skip) when a Debian tool the case needs is not installed.
set -euo pipefail
CASE="$1"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../frei0r/lib.sh"

needs() {  # PROGRAM DEBIAN-PACKAGE...
  local program="$1"
  shift
  command -v "$program" >/dev/null && return 0
  echo "SKIP: $program is not installed (Debian's $*)"
  exit 77
}
needs dpkg-deb dpkg
needs dpkg-shlibdeps dpkg-dev  # CPack computes the dependencies with it
needs file file
[[ $CASE == lintian ]] && needs lintian lintian

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

MODULE_DIR="$(pkg-config --variable=moduledir mlt-framework-7)"
DATA_DIR="$(pkg-config --variable=mltdatadir mlt-framework-7)"
MODULE_TOOL_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/pilo-gradient"

"$PILO_CPACK" --config "$PILO_BUILD_DIR/CPackConfig.cmake" -B "$WORK/cpack" >cpack.log 2>&1 || {
  cat cpack.log >&2
  fail "cpack failed"
}
deb() { compgen -G "$WORK/cpack/$1_*.deb" || fail "no package $1 was made"; }
MLT="$(deb pilo-gradient-mlt)" FREI0R="$(deb pilo-gradient-frei0r)" TOOLS="$(deb pilo-gradient-tools)"
(($(compgen -G "$WORK/cpack/*.deb" | wc -l) == 3)) || fail "packages made: $(ls "$WORK/cpack"/*.deb)"

case "$CASE" in
contents)
  # Each package's files, and only those, where Debian's packages of MLT, Kdenlive, Shotcut and frei0r look;
  # Shotcut's panel is its folder's files, whatever they are, with the two Shotcut reads first.
  PANEL=/usr/share/shotcut/qml/filters/pilo_gradient
  files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
  expect() {  # DEB PATH...: the package holds exactly these files, besides its documents and the panel's
    local deb="$1" name version
    shift
    name="$(dpkg-deb -f "$deb" Package)" version="$(dpkg-deb -f "$deb" Version)"
    echo "$name $version:"
    files "$deb" | sed 's/^/  /'
    diff -u <(printf '%s\n' "$@" "/usr/share/doc/$name/changelog.gz" "/usr/share/doc/$name/copyright" | sort) \
      <(files "$deb" | grep -v -e "^/usr/share/lintian/overrides/$name\$" -e "^$PANEL/") || fail "$name holds other files"
    # The changelog's latest entry is this version.
    changelog="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$name/changelog.gz" | gzip -dc)"
    [[ ${changelog%%$'\n'*} == *"($version)"* ]] || fail "$name: the changelog's latest entry is not $version"
  }
  expect "$MLT" "$MODULE_DIR/libmltpilo.so" "$DATA_DIR/pilo/filter_pilo_gradient.yml" \
    /usr/share/kdenlive/effects/pilo_gradient.xml
  for file in meta.qml ui.qml; do files "$MLT" | grep -x "$PANEL/$file" >/dev/null || fail "no $PANEL/$file"; done
  # The frei0r plug-in brings its hidden Kdenlive description, which keeps it out of Kdenlive's list.
  expect "$FREI0R" /usr/lib/frei0r-1/pilo_gradient.so /usr/share/kdenlive/effects/frei0r_pilo_gradient.xml
  expect "$TOOLS" /usr/bin/pilo-render "$MODULE_TOOL_DIR/PiloGradient.so" /usr/share/man/man1/pilo-render.1.gz
  if { files "$FREI0R"; files "$TOOLS"; } | grep "^$PANEL/" >/dev/null; then fail "the panel is in another package"; fi

  # The folders are the ones Debian's own packages fill, where those are installed here.
  for folder in "$MODULE_DIR:libmlt7" "$DATA_DIR:libmlt-data" /usr/lib/frei0r-1:frei0r-plugins \
    /usr/share/kdenlive/effects:kdenlive-data /usr/share/shotcut/qml/filters:shotcut-data; do
    package="${folder##*:}" folder="${folder%:*}"
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      dpkg -L "$package" | grep -cx "$folder/[^/]*" >/dev/null || fail "$package puts nothing in $folder"
    else
      echo "($package is not installed: $folder is taken as its folder unchecked)"
    fi
  done

  # Dependencies from the libraries each links; no package pulls in another's host.
  for deb in "$MLT" "$FREI0R" "$TOOLS"; do echo "$(dpkg-deb -f "$deb" Package) depends on: $(dpkg-deb -f "$deb" Depends)"; done
  depends() {  # DEB PATTERN: the package depends on a package of that name
    dpkg-deb -f "$1" Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -cx "$2" >/dev/null
  }
  depends "$MLT" libmlt7 || fail "pilo-gradient-mlt does not depend on libmlt7"
  depends "$TOOLS" 'libopenimageio[0-9.]*' || fail "pilo-gradient-tools does not depend on OpenImageIO"
  for deb in "$MLT" "$FREI0R" "$TOOLS"; do
    depends "$deb" libc6 || fail "$deb: no dependency on libc6 (dpkg-shlibdeps not run?)"
    if depends "$deb" 'pilo-gradient.*'; then fail "$deb depends on another of the packages"; fi
  done
  if depends "$FREI0R" libmlt7 || depends "$TOOLS" libmlt7; then fail "a package besides pilo-gradient-mlt depends on MLT"; fi
  echo "packages hold their files where the hosts look, with their dependencies"
  ;;
unpacked)
  # The unpacked files alone: melt with an MLT repository and data folder made of the system's modules and
  # the unpacked module and description, ffmpeg with the unpacked frei0r folder, and the unpacked pilo-render
  # loading the unpacked module; their frames equal.
  for deb in "$MLT" "$FREI0R" "$TOOLS"; do dpkg-deb -x "$deb" root; done
  ROOT="$WORK/root"
  PILO_RENDER="$ROOT/usr/bin/pilo-render"
  version="$("$PILO_RENDER" --version)"
  [[ $version == *"$ROOT$MODULE_TOOL_DIR/PiloGradient.so"* ]] || fail "the unpacked pilo-render loads another module: $version"
  sh "$HERE/../../mlt/repository.sh" "$MODULE_DIR" "$DATA_DIR" "$ROOT$MODULE_DIR/libmltpilo.so" \
    "$ROOT$DATA_DIR/pilo/filter_pilo_gradient.yml" "$WORK/repository" "$WORK/data"
  export MLT_REPOSITORY="$WORK/repository" MLT_DATA="$WORK/data"
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 width=640 height=360 progressive=1 \
    sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 display_aspect_den=9 colorspace=709 >profile

  # Keyframed points and a blend mode; frame 12 lies halfway between the keys at 0 and 24 (0.96 s).
  melt_until_written 13 "melt-%04d.png" -silent -profile profile color:#336699 out=12 -filter pilo_gradient \
    'Coord Mode=Two Points' 'Gradient Start=0=100,300;24=140,260' 'Gradient End=0=500,40;24=420,120' \
    'Repeat Mode=Mirror' 'Blend Mode=Overlay' 'End Color=#F2AA4C' \
    -consumer "avformat:melt-%04d.png" vcodec=png pix_fmt=rgba real_time=0
  "$PILO_RENDER" --fill '#336699' -W 640 -H 360 --fps 25 --time 0.48 -o pilo-12.png --set 'Coord Mode=Two Points' \
    --key 'Gradient Start@0=100,300' --key 'Gradient Start@0.96=140,260' --key 'Gradient End@0=500,40' \
    --key 'Gradient End@0.96=420,120' --set 'Repeat Mode=Mirror' --set 'Blend Mode=Overlay' --set 'End Color=#F2AA4C'
  same melt-0013.png pilo-12.png "melt with the unpacked module, frame 12"
  idiff -fail 0 -warn 0 melt-0001.png melt-0013.png >/dev/null && fail "the keyframed points did not move"

  ffmpeg_frame() {  # FREI0R_FOLDER OUT
    FREI0R_PATH="$1" ffmpeg -hide_banner -loglevel error -nostdin -y \
      -f lavfi -i "color=c=0x336699:s=640x360:r=25:d=1,format=rgba" \
      -vf "frei0r=filter_name=pilo_gradient:filter_params=Ellipse" -frames:v 1 "$2"
  }
  ffmpeg_frame "$ROOT/usr/lib/frei0r-1" ffmpeg.png || fail "ffmpeg did not load the unpacked frei0r plug-in"
  "$PILO_RENDER" --fill '#336699' -W 640 -H 360 -o pilo-ellipse.png --set 'Gradient Geometry=Ellipse'
  same ffmpeg.png pilo-ellipse.png "ffmpeg with the unpacked frei0r plug-in"
  echo "melt, ffmpeg and pilo-render from the unpacked packages render the same frames"
  ;;
lintian)
  # Every finding fixed, or overridden in the package with the reason (packaging/lintian/).
  # (Lintian counts the overridden findings it is asked to show as findings: they are shown apart.)
  lintian() { command lintian --info --pedantic "$@" "$MLT" "$FREI0R" "$TOOLS" 2> >(grep -v 'root privileges' >&2); }
  lintian --show-overrides --fail-on none | grep '^O:' || true
  lintian --fail-on error,warning,info,pedantic || fail "lintian has findings"
  echo "lintian: no findings beyond the overridden ones"
  ;;
*) fail "unknown case $CASE" ;;
esac
