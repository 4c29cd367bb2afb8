# Builds the modules with Octave's own compiler driver; run by "pkg install"
# from the src directory. The modules, their sources and the numeric flags
# come from modules.mk, the project's one list of them.
include modules.mk

MKOCTFILE ?= mkoctfile
export CXXFLAGS = -O2 -std=c++17 $(NUMERIC_FLAGS)

OCTAVE ?= octave-cli
# The folder the package's compiled functions are installed in: their help
# texts must sit beside them, since Octave reads a compiled function's help
# from the .m file of the same name in its own folder. The answer is marked,
# since libraries that Octave loads may print notes of their own.
ARCH := $(shell $(OCTAVE) --no-gui --norc --quiet --eval \
    'printf ("\narch=%s-%s\n", __octave_config_info__ ("canonical_host_type"), __octave_config_info__ ("api_version"))' \
    | sed -n 's/^arch=//p')

MEX_FILES = $(addsuffix .mex,$(MODULES))

all: $(MEX_FILES)
	mkdir -p ../inst/$(ARCH)
	cp help/*.m ../inst/$(ARCH)/

# The Octave adapter asks Octave's own mxArray class whether an array still
# wraps the caller's value, so that pairstash never writes into a copy the
# caller would not see. That class is internal to Octave: when this Octave
# lacks it, stop with a message that says so instead of a compiler error.
in-place-probe:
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
	@echo "flags: $(NUMERIC_FLAGS)"

.PHONY: all in-place-probe print-manifest clean

clean:
	rm -f *.o *.mex
