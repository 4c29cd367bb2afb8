# make        set up (if needed) and build everything into build/
# make test   set up, build and run every test (what CI runs)
# make demo   set up, build and run the Octave demo
# make bench  build and run the kernel benchmarks, print ratios, plot
BUILD ?= build
JOBS ?= 2

.PHONY: all setup configure test demo clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	octave-cli --no-gui --norc --quiet demo/demo.m $(abspath $(BUILD))

clean:
	rm -rf $(BUILD)

.PHONY: bench
bench: configure
	cmake --build $(BUILD) --target kernel_bench -j $(JOBS)
	mkdir -p $(BUILD)/bench
	$(BUILD)/kernel_bench --benchmark_min_time=0.2 --benchmark_format=csv > $(BUILD)/bench/results.csv
	bash bench/report.sh $(BUILD)/bench/results.csv $(BUILD)/bench
	octave-cli --no-gui --norc --quiet bench/host_compare.m $(abspath $(BUILD))
