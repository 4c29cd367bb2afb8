# Builds the modules with Octave's own compiler driver; run by "pkg install"
# from the src directory. The modules, their sources and the numeric flags
# come from modules.mk, the project's one list of them.
include modules.mk

MKOCTFILE ?= mkoctfile
# The processor that mkoctfile's compiler builds for, as the compiler names
# it. On x86 the arithmetic is SSE2's, never the x87 unit's (32-bit x86
# compilers use the x87 unit unless told), so that every build gives the
# same bits; elsewhere the numeric flags alone do that.
MACHINE ?= $(shell $$($(MKOCTFILE) -p CXX) -dumpmachine 2>/dev/null)
PROCESSOR_FLAGS = $(if $(filter i386-% i486-% i586-% i686-% x86_64-%,$(MACHINE)),$(X86_FLAGS))
export CXXFLAGS = -O2 -std=c++17 $(NUMERIC_FLAGS) $(PROCESSOR_FLAGS)

# The folder the package's compiled functions are installed in: their help
# texts must sit beside them, since Octave reads a compiled function's help
# from the .m file of the same name in its own folder. pkg install names that
# folder after Octave's host type and interface version, which mkoctfile
# reports too: asking mkoctfile, not a second Octave, keeps the build free of
# whatever that Octave would print on its way out.
ARCH = $(shell $(MKOCTFILE) -p CANONICAL_HOST_TYPE)-$(shell $(MKOCTFILE) -p API_VERSION)

MEX_FILES = $(addsuffix .mex,$(MODULES))

all: $(MEX_FILES)
	mkdir -p ../inst/$(ARCH)
	cp help/*.m ../inst/$(ARCH)/

# Before the modules, two probes, so that a failure says what is missing
# rather than ending in a compiler error. First, that mkoctfile's compiler
# builds a one-line module at all (it may be missing or broken), showing the
# compiler's own message when it does not.
compiler-probe:
	@printf '#include "mex.h"\nvoid mexFunction (int, mxArray **, int, const mxArray **) {}\n' > compiler_probe.cc
	@$(MKOCTFILE) --mex -o compiler_probe.mex compiler_probe.cc > compiler_probe.log 2>&1 || { \
	  echo "conetools: mkoctfile's C++ compiler ($$($(MKOCTFILE) -p CXX)) cannot build a one-line module here, so the package cannot be built. It said:" >&2; \
	  sed 's/^/conetools:   /' compiler_probe.log >&2; \
	  echo "conetools: the package needs a C++17 compiler, make and Octave's development files (on Debian: apt install octave liboctave-dev make g++)." >&2; \
	  exit 1; }
	@rm -f compiler_probe.cc compiler_probe.o compiler_probe.mex compiler_probe.log

# Then the interface pairstash needs: the Octave adapter asks Octave's own
# mxArray class whether an array still wraps the caller's value, so that
# pairstash never writes into a copy the caller would not see. That class is
# internal to Octave: when this Octave lacks it, stop with a message that
# says so.
in-place-probe: compiler-probe
	@printf '#include "mxarray.h"\nbool probe (const mxArray *a) { return a->is_octave_value (); }\n' > in_place_probe.cc
	@$(MKOCTFILE) -c -o in_place_probe.o in_place_probe.cc > in_place_probe.log 2>&1 || { \
	  echo "conetools: this Octave does not provide mxArray::is_octave_value in its internal header mxarray.h;" >&2; \
	  echo "conetools: pairstash needs it to tell whether an in-place write reaches the caller, so the package cannot be built here." >&2; \
	  sed 's/^/conetools:   /' in_place_probe.log >&2; exit 1; }
	@rm -f in_place_probe.cc in_place_probe.o in_place_probe.log

$(MEX_FILES): %.mex: in-place-probe
	$(MKOCTFILE) --mex -I$(INCLUDE_DIR) -o $@ $($*_ENTRY) $($*_KERNEL) $(HOST_SOURCES) $(OCTAVE_ADAPTER)

# What each module is built from, for the project's manifest check.
print-manifest:
	@$(foreach module,$(MODULES),echo "$(module): $($(module)_ENTRY) $($(module)_KERNEL) $(HOST_SOURCES) $(OCTAVE_ADAPTER)";)
	@echo "flags: $(filter-out -O2 -std=c++17,$(CXXFLAGS))"

.PHONY: all compiler-probe in-place-probe print-manifest clean

clean:
	rm -f *.o *.mex
