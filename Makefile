# Thin wrapper over CMake: `make test` builds and runs every test, on Linux and for Windows
# under Wine (`make test-windows` runs the Windows part alone), `make run` opens the editor on
# the demo workspace, `make install` installs the programs, their manual pages, the bash
# completion and the editor's menu entry under PREFIX (staged under DESTDIR when given), and
# `make deb` builds the Debian packages into build-deb/. Each installs the Debian packages it
# needs first.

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
# Ninja builds for the presets; it reports no folders it enters, as make's recursion does.
BUILD_PACKAGES = cmake ninja-build make g++ qt6-base-dev libgl-dev zlib1g-dev man-db \
    bash-completion
# The window frames on X11 are set through xcb. Qt's CMake files look for xkbcommon, and say
# so on every configure where it is missing. The font configuration loads while Qt starts.
BUILD_PACKAGES += libxcb1-dev libxkbcommon-dev libfontconfig-dev
# MD5 and SHA-1 of ROM images (checksum/); the whole ROM's CRC-32 at the speed of memory.
BUILD_PACKAGES += libgcrypt20-dev libisal-dev
# The install test checks the menu entry and the AppStream metadata with their validators.
BUILD_PACKAGES += desktop-file-utils appstream
# The suffix sorter the BPS encoder finds its copies with (formats/).
BUILD_PACKAGES += libdivsufsort-dev

.PHONY: all deps configure build lint test windows-qt windows-build test-windows windows-zip \
    windows-installer install deb run bench clean

all: build

deps:
	@./scripts/install-deps $(BUILD_PACKAGES)

configure: deps
	@$(call forget_makefile_generator,$(BUILD))
	cmake --preset $(PRESET) $(CMAKE_FLAGS)

# A build folder that make's generator configured before the presets named Ninja: its cache
# goes, so that the next configure starts afresh, and the rest (the demo workspace with the
# user's ROM image) stays.
forget_makefile_generator = if grep -qs '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$$' \
	$(1)/CMakeCache.txt; then rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi

# A Windows build folder configured before it could have Qt (its toolchain was MinGW's alone):
# its cache goes, so that the next configure finds Qt for Windows.
forget_toolchain_without_qt = if grep -qs '^CMAKE_TOOLCHAIN_FILE:.*mingw-w64-x86_64.cmake$$' \
	$(1)/CMakeCache.txt; then rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# The style checks of CONTRIBUTING.md on the whole tree, as CI makes them (scripts/check-style;
# run it with --changed for the files of a branch alone). clang-tidy reads the build's
# compile_commands.json, which the presets write. Formatter and linter are pinned to Debian's.
LINT_PACKAGES = clang-format clang-tidy shellcheck
lint: BUILD_PACKAGES += $(LINT_PACKAGES)
lint: build
	./scripts/check-style $(BUILD)

# The window tests start their own virtual displays with these window managers on them, and
# read the window under a dark style (adwaita-qt6) and dark colour schemes (qt6ct).
test: BUILD_PACKAGES += xvfb openbox metacity xdotool adwaita-qt6 qt6ct
test: build windows-build
	ctest --preset $(PRESET) -j $(JOBS)
	./scripts/test-windows $(WINDOWS_BUILD) $(BUILD)

# The Windows step of `make test`: everything cross-built for 64-bit Windows with MinGW-w64
# (WINDOWS_PRESET), the window with Qt for Windows, which scripts/build-qt-windows builds once
# from Debian's qt6-base source package into a cache outside the tree (about 6 minutes on 15
# cores, 35 on 2); the Windows tests, the window's end-to-end check and the command-line test's
# cases run under Wine. dpkg-dev fetches and unpacks Qt's source; the window's check runs on a
# virtual display with a window manager.
WINDOWS_PACKAGES = cmake ninja-build make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 \
    qt6-base-dev dpkg-dev xvfb openbox xdotool imagemagick zip unzip libgcrypt-mingw-w64-dev
# libdivsufsort has no MinGW package: cmake/windows.cmake builds it from Debian's source
# package of the host's version (scripts/build-divsufsort-windows).
WINDOWS_PACKAGES += libdivsufsort-dev

# Qt for Windows alone, built when the cache has none (scripts/build-qt-windows).
windows-qt:
	@./scripts/install-deps $(WINDOWS_PACKAGES)
	@./scripts/build-qt-windows

windows-build: windows-qt
	@$(call forget_makefile_generator,$(WINDOWS_BUILD))
	@$(call forget_toolchain_without_qt,$(WINDOWS_BUILD))
	cmake --preset $(WINDOWS_PRESET)
	cmake --build --preset $(WINDOWS_PRESET) -j $(JOBS)

# The zip a Windows user downloads, which the Windows build makes (windows/CMakeLists.txt):
# $(WINDOWS_BUILD)/vornic-editor-VERSION-windows-x86_64.zip.
windows-zip: windows-build
	@ls -l $(WINDOWS_BUILD)/vornic-editor-*-windows-x86_64.zip

# An installer of the same files, made with NSIS: Program Files, a Start-menu entry and an
# uninstaller, $(WINDOWS_BUILD)/vornic-editor-VERSION-windows-x86_64-setup.exe.
windows-installer: WINDOWS_PACKAGES += nsis
windows-installer: windows-build
	cmake --build --preset $(WINDOWS_PRESET) --target windows-installer
	@ls -l $(WINDOWS_BUILD)/vornic-editor-*-windows-x86_64-setup.exe

test-windows: build windows-build
	./scripts/test-windows $(WINDOWS_BUILD) $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The editor on demo-workspace/ (kept out of $(BUILD), so that clean leaves the user's ROM
# image in it), printing only the build's progress, when there is
# anything to build, and how to reach and stop the editor. A machine without a display also
# needs the virtual display, the window manager and the VNC server that scripts/run-demo shows
# it through; one without a program for HTML documents gets xdg-open and a small web browser,
# so that "ROM MAP" and "RAM MAP" open their documents.
run: BUILD_PACKAGES += $(if $(DISPLAY)$(WAYLAND_DISPLAY),,xvfb openbox x11vnc)
run: BUILD_PACKAGES += $(if $(html_viewer_missing),xdg-utils dillo)
run: deps
	@mkdir -p $(BUILD)
	@$(call forget_makefile_generator,$(BUILD))
	@cmake --preset $(PRESET) $(CMAKE_FLAGS) \
		>$(BUILD)/configure.log 2>&1 || { cat $(BUILD)/configure.log; exit 1; }
	@cmake --build --preset $(PRESET) --target vornic-editor -- -n | \
		grep -q '^ninja: no work to do' || \
		cmake --build --preset $(PRESET) -j $(JOBS) --target vornic-editor
	@./scripts/run-demo $(BUILD)

# Empty when xdg-open finds a program for HTML documents, or a web browser to fall back on.
html_viewer_missing = $(shell command -v xdg-open >/dev/null && \
	{ [ -n "$$(xdg-mime query default text/html 2>/dev/null)" ] || \
	command -v x-www-browser >/dev/null; } || echo missing)

# The window benchmark shows its windows on the X display, or on a virtual one (Xvfb) that it
# starts for the run when there is none.
bench: BUILD_PACKAGES += xvfb
bench: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target benchmarks
	$(BUILD)/bench/bench_apply
	$(BUILD)/bench/bench_window

# The packages vornic-patch and vornic-editor (and their -dbgsym packages), built by
# dpkg-buildpackage into DEB_OUT, then checked by lintian: any error or warning fails, and
# informational tags are shown.
DEB_OUT ?= build-deb
deb: BUILD_PACKAGES += debhelper dpkg-dev lintian
deb: deps
	JOBS=$(JOBS) ./scripts/build-deb $(DEB_OUT)
	lintian --display-info --fail-on error,warning $(DEB_OUT)/*.changes

# The demo workspace stays (demo-workspace/, out of every build folder); a ROM image left where
# it used to be, in $(BUILD)/demo-workspace, is moved there first.
clean:
	@./scripts/keep-demo-rom $(BUILD)
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(DEB_OUT)
