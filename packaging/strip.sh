#!/bin/sh
# Strips an installed program or module as Debian's packaging does: the symbols, and the compiler's .comment and
# the .note section, which nothing loads.
exec strip --remove-section=.comment --remove-section=.note "$@"
