# make        set up (if needed) and build everything into build/
# make test   set up, build and run every test (what CI runs)
# make demo   set up, build and run the Octave demo
# make bench  run the benchmarks, print ratios, rewrite bench/RESULTS.md, plot
# make dist   write the Octave package build/dist/conetools-<version>.tar.gz,
#             the MATLAB release build/dist/conetools-matlab-<version>.zip
#             and their checksums, build/dist/SHA256SUMS (the legacy builds
#             are in build/dist/legacy)
# make fuzz   fuzz every module's entry for FUZZ_LONG seconds each
# make test-debian13   make test and make demo in a fresh Debian 13 chroot
# make test-architectures   the Octave package in Debian 12 roots of every
#             processor Debian builds Octave for that make test leaves out:
#             32-bit ARM, 64-bit POWER and z (big-endian), under qemu-user
BUILD ?= build
JOBS ?= 2
SANITIZE_BUILD = $(BUILD)/sanitize
FUZZ_BUILD = $(BUILD)/fuzz
FUZZ_SECONDS ?= 30
FUZZ_LONG ?= 300
# The sanitizer and fuzz builds test the C++ code only: the Octave, legacy
# and emulated-processor tests run in the main build.
CPP_ONLY = -DCONETOOLS_OCTAVE=OFF -DCONETOOLS_CROSSBUILD=OFF -DCONETOOLS_AVX512_PC=OFF

.PHONY: all setup configure test demo dist clean sanitize-build fuzz-build fuzz test-debian13 test-architectures

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo --log-level=WARNING

# The tests of the sanitizer build and the short fuzz runs come first; the
# main build's tests close the run.
test: all sanitize-build fuzz-build
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The C++ tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-build: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCONETOOLS_SANITIZE=ON $(CPP_ONLY) --log-level=WARNING
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

fuzz-build: setup
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCONETOOLS_FUZZ=ON \
	    $(CPP_ONLY) -DFUZZ_SECONDS=$(FUZZ_SECONDS) --log-level=WARNING
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: FUZZ_SECONDS = $(FUZZ_LONG)
fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -R _fuzz --verbose | grep -E 'stat::number_of_executed_units|Test #|ERROR|SUMMARY'

test-debian13: setup
	bash scripts/test_on_debian13.sh

ARCHITECTURES ?= armhf ppc64el s390x
test-architectures: all
	@status=0; for arch in $(ARCHITECTURES); do \
	  bash tests/octave/package_on_release.sh --arch $$arch --compare-with $(BUILD)/octave bookworm \
	      $(BUILD)/dist/conetools-$$(sed -n 's/^Version: //p' package/DESCRIPTION).tar.gz || status=1; \
	done; exit $$status

dist: configure
	cmake --build $(BUILD) --target octave_package matlab_release dist_checksums -j $(JOBS)

demo: all
	bash scripts/run_octave.sh --no-gui --norc --quiet demo/demo.m $(abspath $(BUILD))

clean:
	rm -rf $(BUILD)

.PHONY: bench
# Octave's heap held steady for the comparison in Octave: every result array
# (up to 64 MiB) comes from heap pages already mapped and freed pages stay
# mapped, so that neither the floor's time nor a module's depends on
# whether the allocator happened to return and fault in a result's pages
# again, which follows the heap's history, not the code timed.
STEADY_HEAP = env MALLOC_MMAP_THRESHOLD_=67108864 MALLOC_TRIM_THRESHOLD_=1073741824 MALLOC_TOP_PAD_=67108864
# The other Octave releases the solvers' calls are timed on, in the chroots
# of the package's tests: Debian 13 (Octave 9.4) and unstable (Octave 11.3).
BENCH_RELEASES ?= trixie sid
# The Octave comparison needs the Octave modules, so everything is built first.
# The repetitions of all kernel benchmarks run in random order, so that a slow
# spell of this shared machine falls on floors and kernels alike.
bench: all
	cmake --build $(BUILD) --target kernel_bench -j $(JOBS)
	mkdir -p $(BUILD)/bench
	$(BUILD)/kernel_bench --benchmark_filter=-Paired --benchmark_min_time=0.2 --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv > $(BUILD)/bench/results.csv
	$(BUILD)/kernel_bench --benchmark_filter=Paired --benchmark_min_time=0.2 --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv > $(BUILD)/bench/paired.csv
	bash bench/report.sh $(BUILD)/bench/results.csv $(BUILD)/bench/paired.csv $(BUILD)/bench | tee $(BUILD)/bench/kernels.txt
	cmake --build $(BUILD) --target copyfloor_octave solver_calls -j $(JOBS)
	mkdir -p $(BUILD)/bench/solver
	$(BUILD)/solver_calls $(BUILD)/bench/solver | tee $(BUILD)/bench/solver.txt
	$(STEADY_HEAP) bash scripts/run_octave.sh --no-gui --norc --quiet bench/host_compare.m $(abspath $(BUILD)) | tee $(BUILD)/bench/host.txt
	$(STEADY_HEAP) bash scripts/run_octave.sh --no-gui --norc --quiet bench/solver_compare.m $(abspath $(BUILD))/octave \
	    $(abspath $(BUILD))/bench/octave $(abspath $(BUILD))/bench/solver | tee $(BUILD)/bench/solver-host.txt
	for suite in $(BENCH_RELEASES); do \
	  $(STEADY_HEAP) bash bench/solver_on_release.sh $$suite $(BUILD) > $(BUILD)/bench/solver-host-$$suite.txt || exit 1; \
	  cat $(BUILD)/bench/solver-host-$$suite.txt; \
	done
	bash bench/arm64_estimates.sh . $(BUILD)/bench/arm64 | tee $(BUILD)/bench/arm64.txt
	bash bench/write_results.sh $(BUILD)/bench bench/RESULTS.md
