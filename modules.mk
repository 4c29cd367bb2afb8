# The one list of the modules, their sources and the flags that make every
# build give the same bits. Every build reads it: CMake (cmake/manifest.cmake),
# the cross-builds (crossbuild/build.sh), the Octave package's makefile
# (package/src.mk, which includes it) and build_modules.m. make test checks
# that each of them builds exactly these lists (tests/manifest/).
#
# The format is plain "NAME = words" lines, so that make, CMake, bash and
# Octave can all read it: no other make syntax here.
#
# To add a source file to a module: add it to the module's _KERNEL list (code
# that runs without the host: kernels/, public interface in include/conetools,
# namespace conetools) or _ENTRY list (code that talks to the host: entries/);
# nothing else names source files.
# To add a module NAME: write its entry (entries/NAME.cpp calling
# readGroupLayout or reading its own arguments) and kernel (kernels/RULE/),
# add NAME to MODULES with NAME_ENTRY and NAME_KERNEL lines, its help text
# help/NAME.m, its cases in tests/cases/, and, if a cross-build needs it, a
# line in crossbuild/build.sh.

MODULES = boxclamp ballshrink pairstash

boxclamp_ENTRY = entries/boxclamp.cpp entries/projection_entry.cpp
boxclamp_KERNEL = kernels/max_norm/max_norm_rule.cpp kernels/max_norm/documented_sort.cpp kernels/max_norm/magnitude_sort.cpp kernels/max_norm/max_norm_targets.cpp kernels/common/targets.cpp kernels/common/layout_check.cpp

ballshrink_ENTRY = entries/ballshrink.cpp entries/projection_entry.cpp
ballshrink_KERNEL = kernels/euclidean/euclidean_rule.cpp kernels/euclidean/euclidean_lanes.cpp kernels/common/targets.cpp kernels/common/layout_check.cpp

# Libraries beside the host's that a module's 32-bit Linux build links (as
# -lNAME; the file check expects libNAME.so.6). The other builds need none.
ballshrink_LEGACY_LIBS = m

pairstash_ENTRY = entries/pairstash.cpp
pairstash_KERNEL = kernels/correction_pair/insert_correction_pair.cpp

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
