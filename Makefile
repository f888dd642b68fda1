# Everyday commands. `make test` and `make demo` work on a fresh machine: they
# install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= 4

.PHONY: all deps configure test bench demo gallery editor validate clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/deps.sh

# deps.sh returns at once when every package is there.
configure:
	@scripts/deps.sh
	@cmake -S . -B $(BUILD) -G Ninja \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null

test: all
	scripts/with-wine $(BUILD) ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

bench: all
	scripts/with-wine $(BUILD) scripts/run-bench $(BUILD)

demo: all
	scripts/with-wine $(BUILD) scripts/demo $(BUILD)

gallery: all
	scripts/with-wine $(BUILD) scripts/gallery $(BUILD)

editor: all
	@test -f $(BUILD)/bin/wahwah-editor.exe || { echo "make editor: the editor tool is not part of this build yet" >&2; exit 1; }
	scripts/with-wine $(BUILD) scripts/wine-run $(BUILD)/bin/wahwah-editor.exe

# The validator's long form: seeded random trials for VALIDATE_SECONDS (a new seed each
# run unless VALIDATE_SEED is given; a failure prints the seed that repeats it).
VALIDATE_SECONDS ?= 600
VALIDATE_SEED ?=
validate: all
	scripts/with-wine $(BUILD) scripts/wine-run $(BUILD)/bin/wahwah-validate.exe --long \
	    --seconds $(VALIDATE_SECONDS) $(if $(VALIDATE_SEED),--seed $(VALIDATE_SEED))

clean:
	rm -rf $(BUILD)
