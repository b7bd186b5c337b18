# The two set-up commands of the README: `make run` and `make test`.
.PHONY: run test build bench fuzz install package check-format format lint deps deps-test clean

PREFIX ?= /usr/local

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	scripts/run-gui build/release/bin/vellorin $(or $(ARGS),build/release/demo/Demo.icl)

test: deps-test
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

build: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug

bench: deps-test
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	scripts/run-benchmarks build/bench

install: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	cmake --install build/release --prefix $(PREFIX)

# The Debian package, built for /usr in a folder of its own: build/package/vellorin_*.deb.
package: deps
	cmake --preset release -B build/package -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	cmake --build build/package
	cd build/package && cpack -G DEB

# Formatting (CI fails on a file that differs from .clang-format) and clang-tidy with .clang-tidy.
check-format: deps-test
	scripts/check-format

format: deps-test
	scripts/check-format --fix

lint: deps-test
	cmake --preset debug >/dev/null
	cmake --build --preset debug
	scripts/lint build/debug

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

deps:
	scripts/install-deps

deps-test:
	scripts/install-deps --test

clean:
	rm -rf build
