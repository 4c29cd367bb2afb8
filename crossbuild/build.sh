#!/bin/bash
# Builds the cross-built deliverables and what tests them, with Debian's
# cross toolchains, from the sources and flags of modules.mk:
#   OUT/linux32:  libmx.so libmex.so libmat.so (stand-in host), boxclamp.mexglx,
#                 ballshrink.mexglx, case_runner (32-bit)
#   OUT/win32:    libmx.dll libmex.dll libmat.dll (stand-in host),
#                 boxclamp.mexw32, ballshrink.mexw32, case_runner.exe
#   OUT/macos:    libmx/libmex/libmat text stubs, pairstash.mexmaci64
#   OUT/linux64:  libmx.so libmex.so (stand-in host), *.mexa64 (current interface)
#   OUT/win64:    libmx.dll libmex.dll (stand-in host), *.mexw64 (current
#                 interface), case_runner.exe
#   OUT/macos/x86_64, OUT/macos/arm64: *.mexmaci64, *.mexmaca64 (current
#                 interface) and the text stubs they link against
#   OUT/arm64:    libmx.so libmex.so (stand-in host), case_runner (64-bit ARM
#                 Linux, with the Mach-O loader)
# and copies the five legacy deliverables into LEGACY_DIR and the current-interface
# modules into MATLAB_DIR.
# Usage: build.sh SOURCE_DIR OUT_DIR LEGACY_DIR MATLAB_DIR
#        build.sh --print-manifest SOURCE_DIR   (what each module is built from)
set -euo pipefail
print_only=false
if [ "$1" = --print-manifest ]; then
  print_only=true
  shift
fi
src=$(realpath "$1")

manifest() { sed -n "s/^$1 = //p" "$src/modules.mk"; }
# A module's sources: its entry and kernels, the host code, and the adapter
# for hosts that implement the 32-bit interface themselves.
module_sources() {
  local file
  for file in $(manifest "$1_ENTRY") $(manifest "$1_KERNEL") $(manifest HOST_SOURCES) $(manifest DIRECT_ADAPTER); do
    echo "$src/$file"
  done
}

# Same bits everywhere: SSE2 doubles (no x87), no contraction, errno-free sqrt.
numeric="-O2 $(manifest X86_FLAGS) $(manifest NUMERIC_FLAGS)"
# The current-interface builds also compile the interface query.
current_sources() { module_sources "$1"; echo "$src/$(manifest API_VERSION_SOURCE)"; }
if $print_only; then
  for module in $(manifest MODULES); do
    echo "$module: $(module_sources "$module" | sed "s|^$src/||" | tr '\n' ' ')"
  done
  for module in $(manifest MODULES); do
    echo "current $module: $(current_sources "$module" | sed "s|^$src/||" | tr '\n' ' ')"
  done
  echo "flags: $numeric"
  exit 0
fi

out=$(realpath -m "$2")
dist=$(realpath -m "$3")
matlab=$(realpath -m "$4")
mkdir -p "$out/linux32" "$out/win32" "$out/macos" "$out/linux64" "$out/win64" "$dist" "$matlab"
c_flags="$numeric -Wall -Wextra -fno-asynchronous-unwind-tables -I$src/$(manifest INCLUDE_DIR)"
# The 32-bit modules link only the host's libraries (and the maths library),
# no C library, so the kernels copy without memcpy (CONETOOLS_NO_C_LIBRARY),
# and GCC keeps loops that clear or copy as loops (no_calls), not calls to
# memset or memcpy.
module_flags="$c_flags -std=c++17 -fno-exceptions -fno-rtti -DCONETOOLS_NO_C_LIBRARY"
no_calls="-fno-tree-loop-distribute-patterns"
runner_sources="$src/tests/runner/case_runner.cpp $src/tests/runner/module_acceptance.cpp $src/tests/support/case_table.cpp $src/tests/support/standin_inputs.cpp $src/tests/support/entry_call.cpp"
standin=$src/tests/standin

# ---- 32-bit Linux ----
cd "$out/linux32"
cc32="g++ -m32 -fPIC"
$cc32 $numeric -std=c++17 -shared -o libmx.so "$standin/standin_arrays.cpp" -DSTANDIN_BUILDING
$cc32 $numeric -std=c++17 -shared -o libmex.so "$standin/standin_errors.cpp" -DSTANDIN_BUILDING -L. -lmx
gcc -m32 -fPIC $numeric -shared -o libmat.so "$standin/standin_mat.c"
linux_module() {  # name
  local name=$1 extra
  extra=$(manifest "$1_LEGACY_LIBS" | sed 's/[^ ][^ ]*/-l&/g')
  # Linked with the C driver so that no C++ runtime library is needed.
  gcc -m32 -fPIC $c_flags -c "$src/crossbuild/mexversion.c" -o mexversion.o
  gcc -m32 -fPIC $module_flags $no_calls $(module_sources "$name") mexversion.o \
      -shared -o "$name.mexglx" -Wl,--version-script="$src/crossbuild/mex.map" \
      -Wl,--no-as-needed -L. -lmx -lmex -lmat $extra -Wl,--as-needed
}
linux_module boxclamp
linux_module ballshrink
$cc32 $numeric -std=c++17 -o case_runner $runner_sources -L. -lmx -lmex -ldl -Wl,-rpath,'$ORIGIN'

# ---- 32-bit Windows ----
cd "$out/win32"
mingw=i686-w64-mingw32-g++
# The stand-in host's libmx.dll and libmex.dll, with import libraries.
windows_standin() {  # compiler
  local part lib file extra
  for part in mx:standin_arrays.cpp mex:standin_errors.cpp; do
    lib=${part%%:*}
    file=${part#*:}
    extra=""
    [ "$lib" = mex ] && extra="-L. -lmx"
    $1 $numeric -std=c++17 -DSTANDIN_BUILDING -shared -static-libgcc -static-libstdc++ \
        -o "lib$lib.dll" "$standin/$file" $extra \
        -Wl,--export-all-symbols -Wl,--exclude-libs,ALL -Wl,--out-implib,"lib$lib.dll.a"
  done
}
windows_standin $mingw
i686-w64-mingw32-gcc $numeric -shared -o libmat.dll "$standin/standin_mat.c" -Wl,--out-implib,libmat.dll.a
windows_module() {  # name
  local name=$1
  # No C runtime: our own DLL entry, and nothing but the host's libraries.
  i686-w64-mingw32-gcc $c_flags -c "$src/crossbuild/dll_entry.c" -o dll_entry.o
  $mingw $module_flags $no_calls -fno-stack-protector \
      -shared -nostdlib -o "$name.mexw32" $(module_sources "$name") dll_entry.o \
      "$src/crossbuild/module.def" -Wl,--entry,_moduleEntry@12 -Wl,--enable-stdcall-fixup \
      -L. -lmx -lmex -lgcc
}
windows_module boxclamp
windows_module ballshrink
$mingw $numeric -std=c++17 -static -o case_runner.exe $runner_sources libmx.dll.a libmex.dll.a

# ---- 64-bit macOS bundle ----
cd "$out/macos"
# A library's version, as the bundle records it in its load command: 1.0.0
# unless given (the current-interface bundles ask for the host's libraries at
# 0.0.0, the version the host's own libraries carry).
stub() {  # library, install name, symbols[, architecture[, version]]
  sed -e "s|@INSTALL_NAME@|$2|" -e "s|@SYMBOLS@|$3|" -e "s|@TARGETS@|${4:-x86_64}-macos|g" -e "s|@VERSION@|${5:-1}|g" \
      "$src/crossbuild/host_library.tbd.in" > "$1.tbd"
}
# The host operations our header declares, as a stub lists them: those whose
# names start with PREFIX (mx for libmx, mex for libmex), less the modules'
# own exports and the other interface's dimension calls.
host_symbols() {  # prefix, the other interface's suffix
  grep -o "\b$1[A-Za-z0-9_]*(" "$src/host/mex_api.h" | tr -d '(' \
    | grep -Ev "^(mexFunction|mexfilerequiredapiversion)\$|$2\$" | sed 's/^/_/' | paste -sd, - | sed 's/,/, /g'
}
ld64=$(bash "$src/scripts/llvm_tool.sh" ld64.lld)
stub libmx '@loader_path/libmx.dylib' "$(host_symbols mx _730)"
stub libmex '@loader_path/libmex.dylib' "$(host_symbols mex _730)"
stub libmat '@loader_path/libmat.dylib' '_standinMatLibrary'
stub libSystem '/usr/lib/libSystem.B.dylib' 'dyld_stub_binder, _memcpy, _memset, ___stack_chk_fail, ___stack_chk_guard'
objects=""
for file in $(module_sources pairstash); do
  object=$(basename "$file" .cpp).o
  clang++ -target x86_64-apple-macos10.9 $module_flags -ffreestanding -nostdinc++ -c "$file" -o "$object"
  objects="$objects $object"
done
"$ld64" -arch x86_64 -platform_version macos 10.9.0 10.9.0 -bundle -o pairstash.mexmaci64 $objects \
    libmx.tbd libmex.tbd libmat.tbd libSystem.tbd -exported_symbols_list "$src/crossbuild/pairstash.exports"

# ---- current interface: 64-bit Linux and Windows ----
# 64-bit sizes (the _730 names, CONETOOLS_HOST_SIZES_64) and the interface
# query. Self-contained, since a host brings its own C++ runtime: no C++
# runtime library, nothing but the host's libraries and the C library
# (memcpy) imported, and nothing exported but the two entries.
# Unlike the legacy builds they carry unwind tables: a host may end a call
# by unwinding through the module's frames (64-bit Windows always does).
current_common="-Wall -Wextra -funwind-tables -I$src/$(manifest INCLUDE_DIR) -std=c++17 -fno-exceptions -fno-rtti -fno-stack-protector -ffunction-sections -fdata-sections -DCONETOOLS_HOST_SIZES_64"
current_flags="$numeric $current_common"
modules=$(manifest MODULES)

cd "$out/linux64"
g++ -fPIC $numeric -std=c++17 -shared -o libmx.so "$standin/standin_arrays.cpp" -DSTANDIN_BUILDING
g++ -fPIC $numeric -std=c++17 -shared -o libmex.so "$standin/standin_errors.cpp" -DSTANDIN_BUILDING -L. -lmx
for name in $modules; do
  # Linked with the C driver: no C++ runtime library.
  gcc -fPIC -fvisibility=hidden $current_flags $(current_sources "$name") -shared -o "$name.mexa64" \
      -Wl,--version-script="$src/crossbuild/current.map" -Wl,--gc-sections -Wl,--as-needed -L. -lmx -lmex
done

cd "$out/win64"
mingw64=x86_64-w64-mingw32-g++
windows_standin $mingw64
x86_64-w64-mingw32-gcc $c_flags -c "$src/crossbuild/dll_entry.c" -o dll_entry.o
for name in $modules; do
  # No C runtime start-up: our own DLL entry; memcpy comes from msvcrt.dll.
  # Vector moves to the stack unaligned: 64-bit Windows keeps the stack
  # 16-byte aligned only, and the wider paths spill 32- and 64-byte registers.
  $mingw64 $current_flags -fno-tree-loop-distribute-patterns -Wa,-muse-unaligned-vector-move \
      -shared -nostdlib -o "$name.mexw64" \
      $(current_sources "$name") dll_entry.o "$src/crossbuild/current.def" -Wl,--entry,moduleEntry -Wl,--gc-sections \
      -L. -lmx -lmex -lmsvcrt -lgcc
done
$mingw64 $numeric -std=c++17 -static -o case_runner.exe $runner_sources libmx.dll.a libmex.dll.a

# macOS bundles for Intel (.mexmaci64) and Apple silicon (.mexmaca64), for
# macOS 11 and later: clang and ld64.lld against text stubs of the host
# libraries, named as the running host has them loaded (@rpath), and of the
# system library. There is no macOS SDK here, so the kernels compile against
# clang's own headers and our declarations of the few C functions they use
# (crossbuild/freestanding). Apple silicon runs only signed code: the arm64
# bundles carry an ad-hoc signature.
resource=$(clang -print-resource-dir)/include
for arch in x86_64 arm64; do
  mkdir -p "$out/macos/$arch"
  cd "$out/macos/$arch"
  if [ "$arch" = x86_64 ]; then
    suffix=mexmaci64 flags="$current_flags" sign=""
  else
    suffix=mexmaca64 flags="-O2 $(manifest NUMERIC_FLAGS) $current_common" sign=-adhoc_codesign
  fi
  stub libmx '@rpath/libmx.dylib' "$(host_symbols mx _700)" "$arch" 0
  stub libmex '@rpath/libmex.dylib' "$(host_symbols mex _700)" "$arch" 0
  stub libSystem '/usr/lib/libSystem.B.dylib' 'dyld_stub_binder, _memcpy, _memmove, _memset' "$arch"
  for name in $modules; do
    objects=""
    for file in $(current_sources "$name"); do
      object=$name-$(basename "$file" .cpp).o
      clang++ -target "$arch-apple-macos11" $flags -ffreestanding -nostdinc -nostdinc++ \
          -isystem "$resource" -isystem "$src/crossbuild/freestanding" -c "$file" -o "$object"
      objects="$objects $object"
    done
    "$ld64" -arch "$arch" -platform_version macos 11.0 11.0 -bundle -dead_strip -o "$name.$suffix" $objects \
        libmx.tbd libmex.tbd libSystem.tbd -exported_symbols_list "$src/crossbuild/current.exports" $sign
  done
done

# What runs the arm64 bundles here, under qemu-aarch64: the stand-in host and
# the case runner, with its Mach-O loader, for 64-bit ARM Linux (clang with
# Debian's arm64 C and C++ libraries).
mkdir -p "$out/arm64"
cd "$out/arm64"
arm64="clang++ --target=aarch64-linux-gnu -fuse-ld=lld -fPIC -O2 $(manifest NUMERIC_FLAGS) -std=c++17"
$arm64 -shared -o libmx.so "$standin/standin_arrays.cpp" -DSTANDIN_BUILDING
$arm64 -shared -o libmex.so "$standin/standin_errors.cpp" -DSTANDIN_BUILDING -L. -lmx
$arm64 -DCASE_RUNNER_MACHO -o case_runner $runner_sources "$src/tests/macho/macho_loader.cpp" -L. -lmx -lmex -ldl \
    -Wl,-rpath,'$ORIGIN'

for name in $modules; do
  cp "$out/linux64/$name.mexa64" "$out/win64/$name.mexw64" "$out/macos/x86_64/$name.mexmaci64" \
     "$out/macos/arm64/$name.mexmaca64" "$matlab/"
done

cp "$out/linux32/boxclamp.mexglx" "$out/linux32/ballshrink.mexglx" \
   "$out/win32/boxclamp.mexw32" "$out/win32/ballshrink.mexw32" \
   "$out/macos/pairstash.mexmaci64" "$dist/"
