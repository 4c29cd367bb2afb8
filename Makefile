# make        set up (if needed) and build everything into build/
# make test   set up, build and run every test (what CI runs)
# make demo   set up, build and run the Octave demo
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
