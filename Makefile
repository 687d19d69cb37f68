# Sliverine: the two set-up commands are `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Compiles are cached by ccache when it is installed; paths inside the checkout are hashed relative
# to it, so another clone of the repository reuses the cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
# Precompiled headers are cached too when ccache may ignore their time stamps.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime

.PHONY: deps run test bench tsan clean

deps:
	@scripts/install-deps

# `make run` runs the optimized program; the sanitizers stay with `make test`. The program replaces
# the recipe's shell (exec), so that an interrupt or a termination sent to make reaches it directly
# and it ends cleanly.
run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target sliverine -j $(JOBS)
	exec ./build/release/src/sliverine

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; "$$b"; done

tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

clean:
	rm -rf build
