# Two commands for a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run every test
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo

.PHONY: run test build deps bench package clean

deps:
	@tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	@tools/register-odbc-driver.sh
	@tools/run.sh $(BUILD)/vorlane

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -j2

bench: build
	cmake --build $(BUILD) --target benchmarks

# The Debian package vorlane_<version>_<arch>.deb, written into $(BUILD).
package: build
	cmake --build $(BUILD) --target package

# Removes only the build folder; the program's data (see README) is never touched.
clean:
	rm -rf $(BUILD)
