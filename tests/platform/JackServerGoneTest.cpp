#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "JackMidiReceiver.h"
#include "JackServer.h"
#include "platform/JackMidiClient.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

// The send after the server stopped, once the client has heard of it.
std::optional<OutputError> failedSend(JackMidiClient& client) {
    std::optional<OutputError> failure;
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (!failure && std::chrono::steady_clock::now() < giveUp) {
        failure = client.send({0x91, 60, 127});
        std::this_thread::sleep_for(5ms);
    }
    return failure;
}

// A client connected to a receiver's port on a server of its own, which the test then stops.
class JackServerGone : public ::testing::Test {
  protected:
    void SetUp() override {
        jack_set_error_function([](const char*) {});
        server = std::make_unique<JackServer>();
        if (!server->ready()) {
            GTEST_SKIP() << "jackd could not start a dummy-driver server on this machine";
        }
        receiver = std::make_unique<JackMidiReceiver>("KavrelTestReceiver");
        port = receiver->portName();
        ASSERT_EQ(client.connect(port), std::nullopt);
    }

    // Stops the server under the connected client: the send that fails once it has heard.
    std::optional<OutputError> stopTheServer() {
        server.reset();
        return failedSend(client);
    }

    JackMidiClient client;
    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackMidiReceiver> receiver;
    std::string port;
};

TEST_F(JackServerGone, SendsFailUntilClosedThenTheNextServerIsListedAndConnected) {
    const std::optional<OutputError> failure = stopTheServer();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, OutputError::Cause::JackServerGone);
    EXPECT_EQ(failure->subject, port);
    EXPECT_TRUE(client.destinations().empty());
    client.disconnect();
    receiver.reset();

    server = std::make_unique<JackServer>();
    ASSERT_TRUE(server->ready());
    receiver = std::make_unique<JackMidiReceiver>("KavrelTestReceiver");
    const auto offered = client.destinations();
    EXPECT_NE(std::find(offered.begin(), offered.end(), receiver->portName()), offered.end());
    ASSERT_EQ(client.connect(receiver->portName()), std::nullopt);
    ASSERT_EQ(client.send({0x91, 64, 127}), std::nullopt);
    const auto arrivals = receiver->received(1);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].message(), (std::vector<unsigned char>{0x91, 64, 127}));
    client.disconnect();
}

// The user reads that JACK stopped, naming the port; the port opened again while no server
// runs says it is not there.
TEST_F(JackServerGone, AStoppedServerIsNamedToTheUserAndTheNextConnectSaysThePortIsGone) {
    const std::optional<OutputError> failure = stopTheServer();
    ASSERT_TRUE(failure);
    const std::string message = outputErrorMessage(*failure);
    EXPECT_EQ(message.rfind("音が出なくなりました: JACK サーバーが止まり", 0), 0U) << message;
    EXPECT_NE(message.find("MIDIポート「" + port + "」"), std::string::npos) << message;
    client.disconnect();
    receiver.reset();
    EXPECT_EQ(client.connect(port), (OutputError{OutputError::Cause::PortGone, port, ""}));
}

}  // namespace
}  // namespace kavrel::testing
