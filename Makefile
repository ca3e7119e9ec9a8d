# Day-to-day shortcuts; ./run.sh and ./test.sh are what a fresh machine needs.
BUILD ?= build

.PHONY: all test run format bench

all:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

test: all
	cd $(BUILD) && ctest --output-on-failure -j2

run: all
	./$(BUILD)/kavrel

format:
	clang-format -i $$(git ls-files "*.cpp" "*.h")

bench: all
	bench/run.sh $(BUILD)
