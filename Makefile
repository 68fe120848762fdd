# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600

.PHONY: all build run test bench sanitize fuzz-build fuzz fuzz-smoke clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./vantrel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The game modes read their configuration from tests/data/bench-config, which
# fixes the depth and the drawn weights so that runs compare with each other.
# Only the placement scale escapes it: start-up builds the placement tables
# from its own draw before any configuration file is read.
BENCH_GAME := $(CURDIR)/tests/data/bench-game.bpgn
BENCH_ENV := DB_DIRECTORY=$(CURDIR)/tests/data/bench-config

bench: build
	$(BUILD)/vantrel-perft 5
	$(BUILD)/vantrel-bench < /dev/null
	@echo; echo "== speed test on tests/data/bench-game.bpgn"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel speedtest $(BENCH_GAME) </dev/null
	@echo; echo "== test mode on the same game (whole output in $(BUILD)/bench-testmode.txt)"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel test $(BENCH_GAME) </dev/null >bench-testmode.txt
	@printf 'Suggestions:'; sed -n 's/^Vantrel suggests:/ /p' $(BUILD)/bench-testmode.txt | tr -d '\n'; echo
	@grep -E 'overall|ClockTicks|mNPS' $(BUILD)/bench-testmode.txt

# The library, the engine and the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

fuzz-build:
	cmake -S . -B build-fuzz -DVANTREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)

# A long run of every target over its seed corpus (FUZZ_SECONDS each).
fuzz: fuzz-build
	tools/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# The bounded run CI makes: about a minute in all.
fuzz-smoke: fuzz-build
	tools/run-fuzzers build-fuzz 10

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
