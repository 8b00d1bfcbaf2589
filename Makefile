# Two commands do everything: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps ui build package unit-test page-test e2e-test bench soak clean

run: build
	@bash scripts/run.sh $(BUILD)/vorlek

test: build
	@bash scripts/test.sh $(BUILD)

deps:
	@bash scripts/install-deps.sh

ui: deps
	@cd ui && npm run build --silent

build: ui
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# vorlek_<version>_<arch>.deb and vorlek-<version>-linux-x86_64.tar.gz in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G "DEB;TGZ"

bench: build
	@bash bench/run-all.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan ui/dist

# 200 captures in a row with quick copy; prints memory, descriptors, threads and any loss.
soak: build
	@bash bench/run-all.sh $(BUILD) soak
