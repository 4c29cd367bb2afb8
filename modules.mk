# The one list of the modules, their sources and the flags that make every
# build give the same bits. Every build reads it: CMake (cmake/manifest.cmake),
# the cross-builds (crossbuild/build.sh), the Octave package's makefile
# (package/src.mk, which includes it) and build_modules.m. make test checks
# that each of them builds exactly these lists (tests/manifest/).
#
# The format is plain "NAME = words" lines, so that make, CMake, bash and
# Octave can all read it: no other make syntax here.
#
# To add a source file to a module: add it to the module's _KERNEL list (for
# code that runs without the host, under include/conetools and namespace
# conetools) or _ENTRY list (code that talks to the host); nothing else names
# source files.
# To add a module NAME: write its entry (NAME.cpp calling readGroupLayout or
# reading its own arguments) and kernel, add NAME to MODULES with NAME_ENTRY
# and NAME_KERNEL lines, its help text help/NAME.m, its cases in
# tests/cases/, and, if a cross-build needs it, a line in crossbuild/build.sh.

MODULES = boxclamp ballshrink pairstash

boxclamp_ENTRY = projection/boxclamp.cpp projection/projection_entry.cpp
boxclamp_KERNEL = projection/max_norm_rule.cpp projection/max_norm_sorted.cpp projection/max_norm_candidates.cpp projection/max_norm_gather.cpp projection/magnitude_heap.cpp projection/magnitude_sort.cpp projection/max_norm_lanes.cpp projection/instruction_sets.cpp projection/layout_check.cpp

ballshrink_ENTRY = projection/ballshrink.cpp projection/projection_entry.cpp
ballshrink_KERNEL = projection/euclidean_rule.cpp projection/euclidean_lanes.cpp projection/instruction_sets.cpp projection/layout_check.cpp

# Libraries beside the host's that a module's 32-bit Linux build links (as
# -lNAME; the file check expects libNAME.so.6). The other builds need none.
ballshrink_LEGACY_LIBS = m

pairstash_ENTRY = lbfgs/pairstash.cpp
pairstash_KERNEL = lbfgs/insert_correction_pair.cpp

# Compiled into every module; one of the adapters below joins them.
# host_sizes.cpp speaks the legacy interface's dimensions, or the current
# one's when compiled with -DCONETOOLS_HOST_SIZES_64.
HOST_SOURCES = host/host_errors.cpp host/host_sizes.cpp
OCTAVE_ADAPTER = host/adapter_octave.cpp
DIRECT_ADAPTER = host/adapter_direct.cpp
# Compiled only into our own builds for the current interface (the .mexa64,
# .mexw64 and macOS bundles): a host's own module compiler brings its own.
API_VERSION_SOURCE = host/api_version.cpp

# Include folder of the public kernel interface.
INCLUDE_DIR = include

# Same bits on every build: IEEE doubles without contraction into fused
# multiply-adds (no fast-math), and sqrt without errno so that it stays one
# correctly rounded instruction.
NUMERIC_FLAGS = -ffp-contract=off -fno-math-errno
# On x86, SSE2 arithmetic, never the x87 unit (the 32-bit builds' default).
X86_FLAGS = -msse2 -mfpmath=sse
