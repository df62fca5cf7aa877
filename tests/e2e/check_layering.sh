#!/usr/bin/env bash
# scripts/check-layering (given as the argument) on a tiny source tree that
# follows the layer order of the real ARCHITECTURE.md, then with an include of
# a higher layer, one across the brace group and one of an unknown folder.
source "$(dirname "$0")/lib/common.sh"

tree="$WORK/tree"
mkdir -p "$tree"/src/{util,config,boot,report,disk,app}
cp "$(dirname "$BIN")/../ARCHITECTURE.md" "$tree/"
add() { mkdir -p "$(dirname "$tree/src/$1")"; echo "#include \"$2\"" >>"$tree/src/$1"; }
add util/u.hpp "u.hpp"
add config/c.cpp "util/u.hpp"
add boot/b.cpp "config/c.hpp"
add boot/b_test.cpp "app/run.hpp"   # tests are not checked
add report/r.cpp "config/c.hpp"
add disk/d.hpp "util/u.hpp"
add app/run.cpp "boot/b.hpp"
add main.cpp "app/run.hpp"

run_daemon "$tree"
assert_eq "$RC" 0 "clean tree [$OUT] [$ERR]"
assert_eq "$OUT" "layering OK: 7 includes under src/ keep the order of ARCHITECTURE.md"

add boot/b.cpp "app/run.hpp"
add report/r.cpp "disk/d.hpp"
add app/run.cpp "extra/x.hpp"
run_daemon "$tree"
assert_eq "$RC" 1 "broken tree [$OUT] [$ERR]"
assert_eq "$OUT" 'src/app/run.cpp:2: includes "extra/x.hpp" (extra is not in the layer order of ARCHITECTURE.md)
src/boot/b.cpp:2: includes "app/run.hpp" (boot may not include app)
src/report/r.cpp:2: includes "disk/d.hpp" (report may not include disk)'
