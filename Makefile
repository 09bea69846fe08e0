# Thin wrapper over CMake: `make test` builds and runs every test, `make run` opens the editor
# on the demo workspace. Both install the Debian packages they need first.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

BUILD_PACKAGES = cmake make g++ qt6-base-dev libgl-dev
# The window frames on X11 are set through xcb.
BUILD_PACKAGES += libxcb1-dev

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@./scripts/install-deps $(BUILD_PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The window tests start their own virtual displays with these window managers on them.
test: BUILD_PACKAGES += xvfb openbox metacity xdotool
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The editor on $(BUILD)/demo-workspace, printing only the build's progress and how to reach
# and stop the editor. A machine without a display also needs the virtual display, the window
# manager and the VNC server that scripts/run-demo shows it through.
run: BUILD_PACKAGES += $(if $(DISPLAY)$(WAYLAND_DISPLAY),,xvfb openbox x11vnc)
run: deps
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) \
		>$(BUILD)/configure.log 2>&1 || { cat $(BUILD)/configure.log; exit 1; }
	@# Run as a make of its own, the build does not report every folder it enters.
	@env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build $(BUILD) -j $(JOBS) --target vornic-editor
	@./scripts/run-demo $(BUILD)

# Without a display the window benchmark draws off screen.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/bench/bench_apply
	$(if $(DISPLAY)$(WAYLAND_DISPLAY),,QT_QPA_PLATFORM=offscreen) $(BUILD)/bench/bench_window

clean:
	rm -rf $(BUILD)
