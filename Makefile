# make demo  - install what is missing, build, and convert the bundled sample board with pipe
# make test  - install what is missing, build with sanitizers, run every test and a short fuzz run
# make bench - build and run the benchmarks (optimised build)
# make package - build the .deb (zavr_<version>-1_<arch>.deb in the top folder); package-check runs lintian on it

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
FUZZ_JOBS ?= $(JOBS)
FUZZ_WERROR ?= OFF

.PHONY: demo test bench deps build fuzz package package-check clean

deps:
	tools/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVR_TESTS=OFF
	cmake --build build -j $(JOBS)

demo: build
	tools/demo build

test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZAVR_SANITIZE=ON -DZAVR_BENCH=ON -DZAVR_WERROR=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) fuzz FUZZ_WERROR=ON
	$(MAKE) package-check

fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZAVR_TESTS=OFF -DZAVR_FUZZ=ON \
	  -DZAVR_WERROR=$(FUZZ_WERROR)
	cmake --build build-fuzz -j $(JOBS) --target zavr_driver_files \
	  $$(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
	tools/run-fuzzers build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVR_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	tools/run-benchmarks build-bench

package: deps
	cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVR_TESTS=OFF
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack
	cp build-package/zavr_*.deb .

# The package as Debian's checker sees it: no error (warnings kept on purpose are listed in the README).
package-check: package
	lintian --fail-on error zavr_$$(sed -n 's/^project(zavr VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-1_*.deb

clean:
	rm -rf build build-test build-fuzz build-bench build-package out zavr_*.deb
