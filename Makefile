# Everyday commands. `make test` and `make demo` work on a fresh machine: they
# install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= 4

.PHONY: all deps configure test bench bench-peers peer-host demo gallery editor editor-shot help validate clean

# Two build trees from the same sources: i686 in $(BUILD) (programs in $(BUILD)/bin) and
# x86_64 in $(BUILD)/x64 (programs in $(BUILD)/bin64). The i686 tree's ctest runs the
# tests of both.
BUILD64 = $(BUILD)/x64
# The third tree: the engine core and the Linux plug-ins, built with the system's g++.
NATIVE = $(BUILD)/native

all: configure
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(BUILD64) -j $(JOBS)
	cmake --build $(NATIVE) -j $(JOBS)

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
	@cmake -S . -B $(NATIVE) -G Ninja -DKV_WINDOWS_BUILD=$(abspath $(BUILD)) >/dev/null

# The Windows trees' tests, then the native plug-ins' (their tests compare with the DLL).
# The i686 tree's ctest runs the native tree's tests too (native_plugins).
test: all
	scripts/with-wine $(BUILD) ctest --test-dir $(BUILD) --output-on-failure -j $(CTEST_JOBS)

# The three native bundles into the user's plug-in folders, or under PREFIX
# (PREFIX/lib/lv2, PREFIX/lib/vst3, PREFIX/lib/clap) when it is given.
PREFIX ?=
LV2_DIR  ?= $(if $(PREFIX),$(PREFIX)/lib/lv2,$(HOME)/.lv2)
VST3_DIR ?= $(if $(PREFIX),$(PREFIX)/lib/vst3,$(HOME)/.vst3)
CLAP_DIR ?= $(if $(PREFIX),$(PREFIX)/lib/clap,$(HOME)/.clap)
install-plugins: all
	mkdir -p "$(LV2_DIR)" "$(VST3_DIR)" "$(CLAP_DIR)"
	rm -rf "$(LV2_DIR)/kvWahwah.lv2" "$(VST3_DIR)/kvWahwah.vst3"
	cp -r $(NATIVE)/bin/kvWahwah.lv2 "$(LV2_DIR)/"
	cp -r $(NATIVE)/bin/kvWahwah.vst3 "$(VST3_DIR)/"
	cp $(NATIVE)/bin/kvWahwah.clap "$(CLAP_DIR)/"
	@echo "installed kvWahwah.lv2 in $(LV2_DIR), kvWahwah.vst3 in $(VST3_DIR), kvWahwah.clap in $(CLAP_DIR)"

bench: all
	@if [ -f /usr/include/ladspa.h ]; then $(MAKE) --no-print-directory peer-host; fi
	scripts/with-wine --arch=32 $(BUILD) scripts/run-bench $(BUILD)

# Our engine against other authors' packaged wah plug-ins (installed first when missing),
# interleaved over PEER_ROUNDS rounds; `make bench` has it too when they are installed.
PEER_ROUNDS ?= 5
bench-peers: all
	scripts/deps-peers.sh
	$(MAKE) --no-print-directory peer-host
	scripts/with-wine --arch=32 $(BUILD) scripts/run-peers $(BUILD) $(PEER_ROUNDS)

# The native LADSPA host of bench-peers and its copy plug-in, built apart from the
# Windows trees.
PEER_CXX = g++ -std=c++17 -O2 -Wall -Wextra
peer-host: $(BUILD)/peers/peer-host $(BUILD)/peers/kv-copy.so
$(BUILD)/peers/peer-host: bench/peers/PeerHost.cpp bench/common/StereoWav.h
	@mkdir -p $(@D)
	$(PEER_CXX) -I. -o $@ $< -ldl
$(BUILD)/peers/kv-copy.so: bench/peers/CopyPlugin.cpp
	@mkdir -p $(@D)
	$(PEER_CXX) -shared -fPIC -fvisibility=hidden -o $@ $<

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
