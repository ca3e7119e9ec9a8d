# Day-to-day shortcuts; ./run.sh and ./test.sh are what a fresh machine needs.
BUILD ?= build

.PHONY: all test run format tidy bench

all:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

test: all
	cd $(BUILD) && ctest --output-on-failure -j2

run: all
	./$(BUILD)/kavrel

format:
	clang-format -i $$(git ls-files "*.cpp" "*.h")

# clang-tidy with .clang-tidy over every source in src/; fails on any finding.
tidy: all
	cmake --build $(BUILD) --target tidy

bench: all
	bench/run.sh $(BUILD)
