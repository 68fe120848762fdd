# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local
SJENG ?= /usr/games/sjeng
MATCH_GAMES ?= 2
MATCH_TIME ?= 30
BUGHOUSE_TIME ?= 60
MATCH_DIR = $(BUILD)/match

.PHONY: all build run test bench match install clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./vantrel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/vantrel-perft 5

# A short crazyhouse match of vantrel against sjeng, then a short bughouse
# match of a vantrel pair against a sjeng pair, both refereed by vantrel-arena.
match: build
	@test -x $(SJENG) || { echo "sjeng is missing: apt-get install -y sjeng"; exit 1; }
	rm -rf $(MATCH_DIR) && mkdir -p $(MATCH_DIR)
	$(BUILD)/vantrel-arena --games $(MATCH_GAMES) --time $(MATCH_TIME) --workdir $(MATCH_DIR)/engines \
		--log $(MATCH_DIR)/crazyhouse.log --pgn $(MATCH_DIR)/crazyhouse.pgn $(abspath $(BUILD))/vantrel $(SJENG)
	$(BUILD)/vantrel-arena --bughouse --games $(MATCH_GAMES) --time $(BUGHOUSE_TIME) --workdir $(MATCH_DIR)/engines \
		--log $(MATCH_DIR)/bughouse.log --pgn $(MATCH_DIR)/bughouse.bpgn \
		$(abspath $(BUILD))/vantrel $(abspath $(BUILD))/vantrel $(SJENG) $(SJENG)

install: build
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6 \
		$(DESTDIR)$(PREFIX)/share/doc/vantrel/examples
	install -m 755 $(BUILD)/vantrel $(BUILD)/vantrel-perft $(BUILD)/vantrel-arena $(DESTDIR)$(PREFIX)/bin/
	install -m 644 docs/vantrel.6 $(DESTDIR)$(PREFIX)/share/man/man6/
	install -m 644 examples/* $(DESTDIR)$(PREFIX)/share/doc/vantrel/examples/

clean:
	rm -rf $(BUILD)
