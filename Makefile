# Everyday commands. `make test` and `make demo` work on a fresh machine: they
# install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= 4

.PHONY: all deps configure test bench demo gallery editor editor-shot help validate clean

# Two build trees from the same sources: i686 in $(BUILD) (programs in $(BUILD)/bin) and
# x86_64 in $(BUILD)/x64 (programs in $(BUILD)/bin64). The i686 tree's ctest runs the
# tests of both.
BUILD64 = $(BUILD)/x64

all: configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD64) -j $(JOBS)

deps:
	scripts/deps.sh

# deps.sh returns at once when every package is there.
configure:
	@scripts/deps.sh
	@cmake -S . -B $(BUILD) -G Ninja \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake >/dev/null
	@cmake -S . -B $(BUILD64) -G Ninja \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	    -DKV_BUILD_ROOT=$(abspath $(BUILD)) >/dev/null

test: all
	scripts/with-wine $(BUILD) ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

bench: all
	scripts/with-wine --arch=32 $(BUILD) scripts/run-bench $(BUILD)

demo: all
	scripts/with-wine --arch=32 $(BUILD) scripts/demo $(BUILD)

gallery: all
	scripts/with-wine --arch=32 $(BUILD) scripts/gallery $(BUILD)

# The editor with the demo riff (or EDITOR_ARGS: a WAV file, --seconds N) playing, on
# your display; without one, on a private X server for EDITOR_SECONDS.
EDITOR_ARGS ?=
EDITOR_SECONDS ?= 10
editor: all
	@test -f $(BUILD)/bin/wahwah-editor.exe || { echo "make editor: the editor tool is not part of this build" >&2; exit 1; }
	@if [ -n "$$DISPLAY" ]; then \
	  KV_KEEP_DISPLAY=1 scripts/with-wine $(BUILD) tools/editor/wahwah-editor $(EDITOR_ARGS); \
	else \
	  echo "make editor: no DISPLAY; the editor runs on a private X server for $(EDITOR_SECONDS) s (make editor-shot takes its picture)"; \
	  scripts/with-wine $(BUILD) tools/editor/wahwah-editor --seconds $(EDITOR_SECONDS) $(EDITOR_ARGS); \
	fi

# A picture of the open editor with audio running: build/editor/editor.png.
editor-shot: all
	scripts/with-wine $(BUILD) scripts/editor-shot $(BUILD)

# The help pages (help/, the pages of VelunorkvWahwah.chm) in the desktop's browser:
# copied to $(BUILD)/help-pages and opened at their index with xdg-open.
help: configure
	@cmake --build $(BUILD) --target kv_help_pages >/dev/null
	@if command -v xdg-open >/dev/null 2>&1 && [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  xdg-open $(BUILD)/help-pages/index.htm; \
	else \
	  echo "make help: no desktop browser to open (xdg-open and a display are needed); the pages are in $(BUILD)/help-pages/index.htm"; \
	fi

# The validator's long form: seeded random trials for VALIDATE_SECONDS (a new seed each
# run unless VALIDATE_SEED is given; a failure prints the seed that repeats it).
VALIDATE_SECONDS ?= 600
VALIDATE_SEED ?=
validate: all
	scripts/with-wine --arch=32 $(BUILD) scripts/wine-run $(BUILD)/bin/wahwah-validate.exe --long \
	    --seconds $(VALIDATE_SECONDS) $(if $(VALIDATE_SEED),--seed $(VALIDATE_SEED))

clean:
	rm -rf $(BUILD)
