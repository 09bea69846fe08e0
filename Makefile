# Thin wrapper over CMake: `make test` builds and runs every test, on Linux and for Windows
# under Wine (`make test-windows` runs the Windows part alone), `make run` opens the editor on
# the demo workspace, `make install` installs the programs, their manual pages and the bash
# completion under PREFIX (staged under DESTDIR when given). Each installs the Debian packages
# it needs first.

# The builds are CMake's presets (CMakePresets.json, `cmake --list-presets`): PRESET on this
# machine, WINDOWS_PRESET for the Windows step. Each builds in build-<preset>, the default one
# in build. CMAKE_FLAGS adds settings of your own to PRESET's.
PRESET ?= default
WINDOWS_PRESET ?= windows
CMAKE_FLAGS ?=
build_folder = $(if $(filter default,$(1)),build,build-$(1))
BUILD = $(call build_folder,$(PRESET))
WINDOWS_BUILD = $(call build_folder,$(WINDOWS_PRESET))
# The folder and the build type came from BUILD and BUILD_TYPE once; now the preset sets them.
$(foreach old,BUILD WINDOWS_BUILD BUILD_TYPE,$(if $(filter command line,$(origin $(old))),\
    $(error $(old) is the preset's now: name one with PRESET, see `cmake --list-presets`)))
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

# zlib for the CRC32 of BPS patches; man-db and bash-completion for the tests that read the
# installed manual pages and complete with the installed completion.
BUILD_PACKAGES = cmake make g++ qt6-base-dev libgl-dev zlib1g-dev man-db bash-completion
# The window frames on X11 are set through xcb.
BUILD_PACKAGES += libxcb1-dev

.PHONY: all deps configure build test windows-build test-windows install run bench clean

all: build

deps:
	@./scripts/install-deps $(BUILD_PACKAGES)

configure: deps
	cmake --preset $(PRESET) $(CMAKE_FLAGS)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# The window tests start their own virtual displays with these window managers on them.
test: BUILD_PACKAGES += xvfb openbox metacity xdotool
test: build windows-build
	ctest --preset $(PRESET) -j $(JOBS)
	./scripts/test-windows $(WINDOWS_BUILD) $(BUILD)

# The Windows step of `make test`: rom/, patch/ and cli/ cross-built for 64-bit Windows with
# MinGW-w64 (WINDOWS_PRESET), their Windows tests and the command-line test's cases run
# under Wine.
WINDOWS_PACKAGES = cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64

windows-build:
	@./scripts/install-deps $(WINDOWS_PACKAGES)
	cmake --preset $(WINDOWS_PRESET)
	cmake --build --preset $(WINDOWS_PRESET) -j $(JOBS)

test-windows: build windows-build
	./scripts/test-windows $(WINDOWS_BUILD) $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The editor on $(BUILD)/demo-workspace, printing only the build's progress and how to reach
# and stop the editor. A machine without a display also needs the virtual display, the window
# manager and the VNC server that scripts/run-demo shows it through.
run: BUILD_PACKAGES += $(if $(DISPLAY)$(WAYLAND_DISPLAY),,xvfb openbox x11vnc)
run: deps
	@mkdir -p $(BUILD)
	@cmake --preset $(PRESET) $(CMAKE_FLAGS) \
		>$(BUILD)/configure.log 2>&1 || { cat $(BUILD)/configure.log; exit 1; }
	@# Run as a make of its own, the build does not report every folder it enters.
	@env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
		cmake --build --preset $(PRESET) -j $(JOBS) --target vornic-editor
	@./scripts/run-demo $(BUILD)

# The window benchmark shows its windows on the X display, or on a virtual one (Xvfb) that it
# starts for the run when there is none.
bench: BUILD_PACKAGES += xvfb
bench: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target benchmarks
	$(BUILD)/bench/bench_apply
	$(BUILD)/bench/bench_window

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
