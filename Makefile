# The two set-up commands of the README: `make run` and `make test`.
.PHONY: run test build bench fuzz deps deps-test clean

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

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

deps:
	scripts/install-deps

deps-test:
	scripts/install-deps --test

clean:
	rm -rf build
