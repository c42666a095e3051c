#!/bin/sh
# Makes an MLT repository and data folder of links: the system's modules and data, and this module and its
# description beside them.
#   repository.sh SYSTEM_MODULES SYSTEM_DATA MODULE DESCRIPTION REPOSITORY DATA
set -eu
system_modules="$1" system_data="$2" module="$3" description="$4" repository="$5" data="$6"
rm -rf "$repository" "$data"
mkdir -p "$repository" "$data/pilo"
for entry in "$system_modules"/*; do
  case "$(basename "$entry")" in libmltpilo.so) continue ;; esac
  ln -s "$entry" "$repository/"
done
for entry in "$system_data"/*; do
  [ "$(basename "$entry")" = pilo ] && continue
  ln -s "$entry" "$data/"
done
ln -s "$module" "$repository/libmltpilo.so"
ln -s "$description" "$data/pilo/filter_pilo_gradient.yml"
