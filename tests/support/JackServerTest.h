#pragma once

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <memory>

#include "JackServer.h"

namespace kavrel::testing {

// A test suite that shares one dummy-driver JACK server; every test is skipped where jackd
// cannot start one. A test's own SetUp calls this one first and returns when it skipped.
class JackServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        jack_set_error_function([](const char*) {});
        server_ = std::make_unique<JackServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        if (!server_->ready()) {
            GTEST_SKIP() << "jackd could not start a dummy-driver server on this machine";
        }
    }

    static inline std::unique_ptr<JackServer> server_;
};

}  // namespace kavrel::testing
