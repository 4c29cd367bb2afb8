# Builds the three modules with Octave's own compiler driver; run by
# "pkg install" from the src directory.
MKOCTFILE ?= mkoctfile
export CXXFLAGS = -O2 -std=c++17 -ffp-contract=off -fno-math-errno

HOST = host/adapter_octave.cpp host/host_errors.cpp
ENTRY = projection/projection_entry.cpp

OCTAVE ?= octave-cli
# The folder the package's compiled functions are installed in: their help
# texts must sit beside them, since Octave reads a compiled function's help
# from the .m file of the same name in its own folder.
ARCH := $(shell $(OCTAVE) --no-gui --norc --quiet --eval \
    'printf ("%s-%s", __octave_config_info__ ("canonical_host_type"), __octave_config_info__ ("api_version"))')

all: boxclamp.mex ballshrink.mex pairstash.mex
	mkdir -p ../inst/$(ARCH)
	cp help/*.m ../inst/$(ARCH)/

boxclamp.mex:
	$(MKOCTFILE) --mex -o $@ projection/boxclamp.cpp $(ENTRY) projection/max_norm_rule.cpp \
	    projection/magnitude_heap.cpp projection/level_candidates.cpp $(HOST)

ballshrink.mex:
	$(MKOCTFILE) --mex -o $@ projection/ballshrink.cpp $(ENTRY) projection/euclidean_rule.cpp $(HOST)

pairstash.mex:
	$(MKOCTFILE) --mex -o $@ lbfgs/pairstash.cpp lbfgs/insert_correction_pair.cpp $(HOST)

clean:
	rm -f *.o *.mex
