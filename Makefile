# The two set-up commands: `make run` and `make test`. Each installs what is
# missing first (scripts/install-deps, apt only).

.PHONY: run test bench screenshots deps

deps:
	scripts/install-deps

run: deps
	scripts/run

test: deps
	scripts/test

bench: deps
	scripts/bench

screenshots: deps
	scripts/screenshots
