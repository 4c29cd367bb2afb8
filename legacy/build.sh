#!/bin/bash
# Builds the legacy deliverables and what tests them, with Debian's cross
# toolchains:
#   OUT/linux32:  libmx.so libmex.so libmat.so (stand-in host), boxclamp.mexglx,
#                 ballshrink.mexglx, case_runner (32-bit)
#   OUT/win32:    libmx.dll libmex.dll libmat.dll (stand-in host),
#                 boxclamp.mexw32, ballshrink.mexw32, case_runner.exe
#   OUT/macos:    libmx/libmex/libmat text stubs, pairstash.mexmaci64
# and copies the five deliverables into DIST.
# Usage: build.sh SOURCE_DIR OUT_DIR DIST_DIR
set -euo pipefail
src=$(realpath "$1")
out=$(realpath -m "$2")
dist=$(realpath -m "$3")
mkdir -p "$out/linux32" "$out/win32" "$out/macos" "$dist"

# Same bits everywhere: SSE2 doubles (no x87), no contraction, errno-free sqrt.
numeric="-O2 -msse2 -mfpmath=sse -ffp-contract=off -fno-math-errno"
c_flags="$numeric -Wall -Wextra -fno-asynchronous-unwind-tables"
module_flags="$c_flags -std=c++17 -fno-exceptions -fno-rtti"
box_sources="$src/projection/boxclamp.cpp $src/projection/projection_entry.cpp $src/projection/max_norm_rule.cpp $src/projection/magnitude_heap.cpp $src/projection/level_candidates.cpp"
ball_sources="$src/projection/ballshrink.cpp $src/projection/projection_entry.cpp $src/projection/euclidean_rule.cpp"
host_sources="$src/host/host_errors.cpp $src/host/adapter_direct.cpp"
runner_sources="$src/tests/runner/case_runner.cpp $src/tests/support/case_table.cpp $src/tests/support/standin_inputs.cpp"

# ---- 32-bit Linux ----
cd "$out/linux32"
cc32="g++ -m32 -fPIC"
$cc32 $numeric -std=c++17 -shared -o libmx.so "$src/host/standin/standin_arrays.cpp" -DSTANDIN_BUILDING
$cc32 $numeric -std=c++17 -shared -o libmex.so "$src/host/standin/standin_errors.cpp" -DSTANDIN_BUILDING -L. -lmx
gcc -m32 -fPIC $numeric -shared -o libmat.so "$src/host/standin/standin_mat.c"
linux_module() {  # name, extra libraries, sources...
  local name=$1 extra=$2
  shift 2
  # Linked with the C driver so that no C++ runtime library is needed.
  gcc -m32 -fPIC $c_flags -c "$src/host/mexversion.c" -o mexversion.o
  gcc -m32 -fPIC $module_flags "$@" $host_sources mexversion.o \
      -shared -o "$name.mexglx" -Wl,--version-script="$src/legacy/mex.map" \
      -Wl,--no-as-needed -L. -lmx -lmex -lmat $extra -Wl,--as-needed
}
linux_module boxclamp "" $box_sources
linux_module ballshrink "-lm" $ball_sources
$cc32 $numeric -std=c++17 -o case_runner $runner_sources -L. -lmx -lmex -ldl -Wl,-rpath,'$ORIGIN'

# ---- 32-bit Windows ----
cd "$out/win32"
mingw=i686-w64-mingw32-g++
for part in mx:standin_arrays.cpp mex:standin_errors.cpp; do
  lib=${part%%:*}
  file=${part#*:}
  extra=""
  [ "$lib" = mex ] && extra="-L. -lmx"
  $mingw $numeric -std=c++17 -DSTANDIN_BUILDING -shared -static-libgcc -static-libstdc++ \
      -o "lib$lib.dll" "$src/host/standin/$file" $extra \
      -Wl,--export-all-symbols -Wl,--exclude-libs,ALL -Wl,--out-implib,"lib$lib.dll.a"
done
i686-w64-mingw32-gcc $numeric -shared -o libmat.dll "$src/host/standin/standin_mat.c" -Wl,--out-implib,libmat.dll.a
windows_module() {  # name, sources...
  local name=$1
  shift
  # No C runtime: our own DLL entry, and nothing but the host's libraries.
  i686-w64-mingw32-gcc $c_flags -c "$src/legacy/dll_entry.c" -o dll_entry.o
  $mingw $module_flags -fno-tree-loop-distribute-patterns -fno-stack-protector \
      -shared -nostdlib -o "$name.mexw32" "$@" $host_sources dll_entry.o \
      "$src/legacy/module.def" -Wl,--entry,_moduleEntry@12 -Wl,--enable-stdcall-fixup \
      -L. -lmx -lmex -lgcc
}
windows_module boxclamp $box_sources
windows_module ballshrink $ball_sources
$mingw $numeric -std=c++17 -static -o case_runner.exe $runner_sources libmx.dll.a libmex.dll.a

# ---- 64-bit macOS bundle ----
cd "$out/macos"
stub() {  # library, install name, symbols
  sed -e "s|@INSTALL_NAME@|$2|" -e "s|@SYMBOLS@|$3|" "$src/legacy/host_library.tbd.in" > "$1.tbd"
}
stub libmx '@loader_path/libmx.dylib' '_mxGetPr, _mxGetDimensions_700, _mxGetNumberOfDimensions_700, _mxGetNumberOfElements, _mxCreateNumericArray_700, _mxCalloc, _mxFree, _mxGetScalar, _mxIsClass, _mxIsDouble, _mxIsSparse, _mxIsComplex, _mxIsNumeric, _mxIsLogical, _mxIsChar'
stub libmex '@loader_path/libmex.dylib' '_mexErrMsgTxt, _mexErrMsgIdAndTxt'
stub libmat '@loader_path/libmat.dylib' '_standinMatLibrary'
stub libSystem '/usr/lib/libSystem.B.dylib' 'dyld_stub_binder, _memcpy, _memset, ___stack_chk_fail, ___stack_chk_guard'
objects=""
for file in lbfgs/pairstash.cpp lbfgs/insert_correction_pair.cpp host/host_errors.cpp host/adapter_direct.cpp; do
  object=$(basename "$file" .cpp).o
  clang++ -target x86_64-apple-macos10.9 $module_flags -ffreestanding -nostdinc++ -c "$src/$file" -o "$object"
  objects="$objects $object"
done
"$(bash "$src/scripts/llvm_tool.sh" ld64.lld)" -arch x86_64 -platform_version macos 10.9.0 10.9.0 -bundle -o pairstash.mexmaci64 $objects \
    libmx.tbd libmex.tbd libmat.tbd libSystem.tbd -exported_symbols_list "$src/legacy/pairstash.exports"

cp "$out/linux32/boxclamp.mexglx" "$out/linux32/ballshrink.mexglx" \
   "$out/win32/boxclamp.mexw32" "$out/win32/ballshrink.mexw32" \
   "$out/macos/pairstash.mexmaci64" "$dist/"
