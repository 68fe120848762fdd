# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench clean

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
	@echo; echo "== speed test on tests/data/bench-game.bpgn"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel speedtest $(BENCH_GAME) </dev/null
	@echo; echo "== test mode on the same game (whole output in $(BUILD)/bench-testmode.txt)"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel test $(BENCH_GAME) </dev/null >bench-testmode.txt
	@grep -E 'suggests:|overall|ClockTicks|mNPS' $(BUILD)/bench-testmode.txt

clean:
	rm -rf $(BUILD)
