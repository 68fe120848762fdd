# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_CXX ?= clang++
SOAK_SECONDS ?= 120
SOAK_ENGINE ?= $(BUILD)/vantrel
SOAK_STYLE ?=
SOAK_THREADS ?=
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# The builds CMake runs inside these rules say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory

PREFIX ?= /usr/local
SJENG ?= /usr/games/sjeng
MATCH_GAMES ?= 2
MATCH_TIME ?= 30
BUGHOUSE_TIME ?= 60
MATCH_DIR = $(BUILD)/match

.PHONY: board board-page board-test strong-match all build run test test-one-process team-matches bench sanitize-build sanitize tsan-build tsan fuzz-build fuzz fuzz-smoke soak soak-sanitize soak-tsan match install clean

all: build

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

# $(call build-only,TARGETS): the Release build of those CMake targets alone
# (and what they link), so that a rule waits for no program it does not run.
define build-only
	@tools/prerequisites build
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target $(1)
endef

build:
	@tools/prerequisites build
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# Only the engine: the tools and the test suite are not needed to play.
run:
	$(call build-only,vantrel)
	cd $(BUILD) && ./vantrel

# Everything: the suite runs the engine, vantrel-soak and vantrel-tune, and
# this is the build in which CI compiles every program.
test:
	@tools/prerequisites test
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more as one process, in its own order: a test that
# leaves engine-wide state behind, or needs another's, fails here.
# It builds the suite and what it runs, without running the suite a second time.
test-one-process:
	@tools/prerequisites test
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target vantrel-tests
	cd $(BUILD) && ./vantrel-tests --gtest_brief=1

# The game modes read their configuration from tests/data/bench-config, which
# fixes the depth and the drawn weights so that runs compare with each other.
# Only the placement scale escapes it: start-up builds the placement tables
# from its own draw before any configuration file is read.
BENCH_GAME := $(CURDIR)/tests/data/bench-game.bpgn
# The engine seeds its weight draws from the calendar time; under faketime
# (Debian package faketime) every bench run starts from the same second, so
# the node counts repeat exactly. The elapsed-time clock stays real.
BENCH_CLOCK := $(if $(shell command -v faketime),FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '@2026-01-01 00:00:00',)
BENCH_ENV := DB_DIRECTORY=$(CURDIR)/tests/data/bench-config $(BENCH_CLOCK)

bench:
	$(call build-only,vantrel vantrel-perft vantrel-bench)
	$(BUILD)/vantrel-perft 5
	$(BUILD)/vantrel-bench < /dev/null
	@echo; echo "== speed test on tests/data/bench-game.bpgn"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel speedtest $(BENCH_GAME) </dev/null
	@echo; echo "== test mode on the same game (whole output in $(BUILD)/bench-testmode.txt)"
	cd $(BUILD) && $(BENCH_ENV) ./vantrel test $(BENCH_GAME) </dev/null >bench-testmode.txt
	@printf 'Suggestions:'; sed -n 's/^Vantrel suggests:/ /p' $(BUILD)/bench-testmode.txt | tr -d '\n'; echo
	@grep -E 'overall|ClockTicks|mNPS' $(BUILD)/bench-testmode.txt

# A short crazyhouse match of vantrel against sjeng, then a short bughouse
# match of a vantrel pair against a sjeng pair, both refereed by vantrel-arena.
match:
	$(call build-only,vantrel vantrel-arena)
	@test -x $(SJENG) || { echo "sjeng is missing: apt-get install -y sjeng"; exit 1; }
	rm -rf $(MATCH_DIR) && mkdir -p $(MATCH_DIR)
	$(BUILD)/vantrel-arena --games $(MATCH_GAMES) --time $(MATCH_TIME) --workdir $(MATCH_DIR)/engines \
		--log $(MATCH_DIR)/crazyhouse.log --pgn $(MATCH_DIR)/crazyhouse.pgn $(abspath $(BUILD))/vantrel $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --games $(MATCH_GAMES) --time $(BUGHOUSE_TIME) --workdir $(MATCH_DIR)/engines \
		--log $(MATCH_DIR)/bughouse.log --pgn $(MATCH_DIR)/bughouse.bpgn \
		$(abspath $(BUILD))/vantrel $(abspath $(BUILD))/vantrel $(SJENG) $(SJENG)

# The board server (tools/board): a page on 127.0.0.1:BOARD_PORT to play,
# watch and replay games, each refereed by vantrel-arena, the records in
# BOARD_RECORDS. The page's packages come from npm (package-lock.json) and are
# bundled into tools/board/dist, so the page loads nothing from outside.
BOARD_PORT ?= 8700
BOARD_RECORDS ?= $(BUILD)/board-records
BOARD_ENV = VANTREL_ARENA=$(abspath $(BUILD))/vantrel-arena VANTREL_ENGINE=$(abspath $(BUILD))/vantrel

board-page:
	@tools/prerequisites $(if $(filter board-test,$(MAKECMDGOALS)),board-test,board)
	cd tools/board && { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; }
	cd tools/board && node build.js

board: board-page
	$(call build-only,vantrel vantrel-arena)
	node tools/board/server.js --port $(BOARD_PORT) --records $(BOARD_RECORDS) \
		--arena $(BUILD)/vantrel-arena --engine $(BUILD)/vantrel

# The server's protocol and refusals (node:test), then the page in headless chromium.
board-test: board-page
	$(call build-only,vantrel vantrel-arena)
	cd tools/board && $(BOARD_ENV) node --test test/ browser/

# The bughouse team matches of the README, one after another (hours).
TEAM_DIR = $(BUILD)/team-matches
FAIRY ?= /usr/games/fairy-stockfish
team-matches:
	$(call build-only,vantrel vantrel-arena)
	@test -x $(SJENG) && test -x $(FAIRY) || { echo "needs sjeng and fairy-stockfish: apt-get install -y sjeng fairy-stockfish"; exit 1; }
	rm -rf $(TEAM_DIR) && mkdir -p $(TEAM_DIR)
	$(BUILD)/vantrel-arena --bughouse --ponder --games 20 --time 60 --workdir $(TEAM_DIR)/t1 --log $(TEAM_DIR)/t1.log \
		--pgn $(TEAM_DIR)/t1.bpgn $(BUILD)/vantrel $(BUILD)/vantrel $(SJENG) $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --ponder --games 20 --time 120 --workdir $(TEAM_DIR)/t2 --log $(TEAM_DIR)/t2.log \
		--pgn $(TEAM_DIR)/t2.bpgn $(BUILD)/vantrel $(BUILD)/vantrel $(SJENG) $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --ponder --games 10 --time 60 --workdir $(TEAM_DIR)/t3 --log $(TEAM_DIR)/t3.log \
		--pgn $(TEAM_DIR)/t3.bpgn $(BUILD)/vantrel $(SJENG) $(SJENG) $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --ponder --games 10 --time 60 --workdir $(TEAM_DIR)/t4 --log $(TEAM_DIR)/t4.log \
		--pgn $(TEAM_DIR)/t4.bpgn $(SJENG) $(SJENG) $(SJENG) $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --ponder --games 10 --time 60 --workdir $(TEAM_DIR)/t5 --log $(TEAM_DIR)/t5.log \
		--pgn $(TEAM_DIR)/t5.bpgn $(BUILD)/vantrel $(BUILD)/vantrel $(FAIRY) $(FAIRY)

# The strong style against an opponent (sjeng, fairy-stockfish, classic or a
# command), openings from books/crazyhouse_cp_130.epd, up to four games at a time
# on the cores tools/match chooses (tools/match -h).
OPPONENT ?= sjeng
GAMES ?= 100
TC ?= 60
strong-match:
	$(call build-only,vantrel vantrel-arena)
	tools/match -n $(GAMES) -tc $(TC) $(OPPONENT)

install:
	$(call build-only,vantrel vantrel-perft vantrel-arena)
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6 \
		$(DESTDIR)$(PREFIX)/share/doc/vantrel/examples
	install -m 755 $(BUILD)/vantrel $(BUILD)/vantrel-perft $(BUILD)/vantrel-arena $(DESTDIR)$(PREFIX)/bin/
	install -m 644 docs/vantrel.6 $(DESTDIR)$(PREFIX)/share/man/man6/
	install -m 644 examples/* $(DESTDIR)$(PREFIX)/share/doc/vantrel/examples/
	install -m 644 LICENSE CHANGELOG.md $(DESTDIR)$(PREFIX)/share/doc/vantrel/

# The library, the engine and the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
SANITIZE_CONFIGURE = cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON >/dev/null
sanitize-build:
	$(SANITIZE_CONFIGURE)
	cmake --build build-sanitize -j $(JOBS)

sanitize: sanitize-build
	cd build-sanitize && $(SANITIZER_OPTIONS) ctest --output-on-failure -j $(JOBS)

# The engine and the suite under ThreadSanitizer, and in it the searches on
# several threads through the engine's own command loop; any report fails.
TSAN_OPTIONS_SET = TSAN_OPTIONS="halt_on_error=1 exitcode=66"
TSAN_CONFIGURE = cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON >/dev/null
tsan-build:
	$(TSAN_CONFIGURE)
	cmake --build build-tsan -j $(JOBS) --target vantrel vantrel-thread-tests

tsan: tsan-build
	cd build-tsan && $(TSAN_OPTIONS_SET) ./vantrel-thread-tests --gtest_brief=1

fuzz-build:
	cmake -S . -B build-fuzz -DVANTREL_FUZZ=ON -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build-fuzz -j $(JOBS)

# A long run of every target over its seed corpus (FUZZ_SECONDS each).
fuzz: fuzz-build
	tools/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# The bounded run CI makes: about a minute in all.
fuzz-smoke: fuzz-build
	tools/run-fuzzers build-fuzz $(FUZZ_SMOKE_SECONDS)

# Many fast games of the engine against itself through the real binary, with
# interface noise mixed in, for SOAK_SECONDS; any illegal move, hang, crash or
# unanswered line fails it.
soak:
	$(call build-only,vantrel vantrel-soak)
	$(BUILD)/vantrel-soak --engine $(SOAK_ENGINE) --seconds $(SOAK_SECONDS) $(if $(SOAK_STYLE),--style $(SOAK_STYLE)) \
		$(if $(SOAK_THREADS),--threads $(SOAK_THREADS))

# The same against the sanitizer build of the engine, which turns a memory
# fault anywhere in a game into a crash the driver reports.
soak-sanitize:
	$(call build-only,vantrel-soak)
	$(SANITIZE_CONFIGURE)
	cmake --build build-sanitize -j $(JOBS) --target vantrel
	$(SANITIZER_OPTIONS) $(BUILD)/vantrel-soak --engine build-sanitize/vantrel --seconds $(SOAK_SECONDS)

# The same with the strong style on three threads against the thread-sanitizer
# build: a race anywhere in a game ends that engine, which the driver reports.
soak-tsan:
	$(call build-only,vantrel-soak)
	$(TSAN_CONFIGURE)
	cmake --build build-tsan -j $(JOBS) --target vantrel
	$(TSAN_OPTIONS_SET) $(BUILD)/vantrel-soak --engine build-tsan/vantrel --seconds $(SOAK_SECONDS) --style strong --threads 3

clean:
	rm -rf $(BUILD) build-sanitize build-tsan build-fuzz
