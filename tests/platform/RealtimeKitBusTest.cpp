/*
 * Runs the realtimeKit client functions against a private D-Bus daemon instead of the machine's
 * system bus. The suite starts one daemon and puts its address in DBUS_SYSTEM_BUS_ADDRESS, so a
 * libdbus client in this process that asks for the system bus reaches it. Each test then puts a
 * fake service on that bus before it calls the client; the fake answers on its own thread, because
 * the client call blocks the test's thread. The last request is kept under a mutex for the test to
 * compare afterwards.
 */
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/RealtimeKit.h"

namespace kavrel::testing {
namespace {

// A bus daemon of the test's own, standing in for the system bus.
class BusDaemon {
  public:
    BusDaemon() {
        // With --fork the daemon goes to the background once it has printed both lines, so pclose
        // below returns while the bus keeps running. The address is read first, the pid second.
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!daemon) {
            return;
        }
        char line[512];
        if (fgets(line, sizeof line, daemon)) {
            address_ = line;
            // A line of newlines alone gives npos, and npos + 1 is 0, so the whole string goes and
            // ready() stays false.
            address_.erase(address_.find_last_not_of('\n') + 1);
        }
        if (fgets(line, sizeof line, daemon)) {
            // atoi gives 0 for text that is no number, which ready() and the destructor both take
            // as no daemon.
            pid_ = static_cast<pid_t>(std::atoi(line));
        }
        pclose(daemon);
    }
    ~BusDaemon() {
        // kill with 0 or -1 would signal this process group or every process within reach, so a
        // pid that was never read must not get there.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
        }
    }
    bool ready() const { return pid_ > 0 && !address_.empty(); }
    const std::string& address() const { return address_; }

  private:
    std::string address_;
    pid_t pid_ = -1;
};

// RealtimeKit as the daemon answers on the bus: its two limits, and MakeThreadRealtime granted
// or refused, remembering what it was asked.
class FakeRealtimeKit {
  public:
    FakeRealtimeKit(const std::string& address, bool ownName) {
        DBusError error;
        dbus_error_init(&error);
        // A private connection may be closed by its owner, as the destructor does; libdbus forbids
        // that for shared ones.
        bus_ = dbus_connection_open_private(address.c_str(), &error);
        // Registering comes first, since the bus takes no other request from an unregistered
        // connection. Without ownName the connection is on the bus but not under the service's
        // name.
        if (bus_ && dbus_bus_register(bus_, &error) && ownName) {
            dbus_bus_request_name(bus_, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error);
        }
        dbus_error_free(&error);
        if (bus_) {
            // Started last, so that serve() cannot take the replies the two blocking calls above
            // wait for, and the name is settled before the constructor returns.
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~FakeRealtimeKit() {
        // serve() sees this after its wait of at most 20 ms; the join must come before the
        // connection is closed under it.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (bus_) {
            dbus_connection_close(bus_);
            dbus_connection_unref(bus_);
        }
    }

    std::atomic<bool> refuse{false};
    // The thread and priority of the last MakeThreadRealtime.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    void serve() {
        // Waits up to 20 ms for traffic and also sends queued replies; false means the connection
        // is gone.
        while (!stop_ && dbus_connection_read_write(bus_, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(bus_)) {
                answer(message);
                dbus_message_unref(message);
            }
        }
    }

    void answer(DBusMessage* message) {
        // Stays null for other messages, such as the bus's own signals, which get no reply.
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) {
            const char* interface = nullptr;
            const char* property = nullptr;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                  &property, DBUS_TYPE_INVALID);
            reply = dbus_message_new_method_return(message);
            DBusMessageIter arguments, value;
            dbus_message_iter_init_append(reply, &arguments);
            if (std::string(property) == "MaxRealtimePriority") {
                const dbus_int32_t priority = 9;
                // Properties.Get returns a variant, whose signature must match the value appended:
                // "i" for 32 bits, "x" for 64.
                dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "i", &value);
                dbus_message_iter_append_basic(&value, DBUS_TYPE_INT32, &priority);
            } else {
                const dbus_int64_t usecs = 150'000;
                dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, "x", &value);
                dbus_message_iter_append_basic(&value, DBUS_TYPE_INT64, &usecs);
            }
            dbus_message_iter_close_container(&arguments, &value);
        } else if (dbus_message_is_method_call(message, "org.freedesktop.RealtimeKit1",
                                               "MakeThreadRealtime")) {
            dbus_uint64_t thread = 0;
            dbus_uint32_t priority = 0;
            dbus_message_get_args(message, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32,
                                  &priority, DBUS_TYPE_INVALID);
            {
                // Stored before the reply is sent, so asked() already holds the request when the
                // client's call returns, granted or refused.
                std::lock_guard lock(mutex_);
                asked_ = std::make_pair(thread, priority);
            }
            reply = refuse
                        ? dbus_message_new_error(message, DBUS_ERROR_ACCESS_DENIED, "not allowed")
                        : dbus_message_new_method_return(message);
        }
        if (reply) {
            dbus_connection_send(bus_, reply, nullptr);
            dbus_message_unref(reply);
        }
    }

    DBusConnection* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::optional<std::pair<std::uint64_t, std::uint32_t>> asked_;
};

class RealtimeKitBusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        daemon_ = new BusDaemon;
        if (daemon_->ready()) {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", daemon_->address().c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        delete daemon_;
        daemon_ = nullptr;
    }
    void SetUp() override {
        if (!daemon_->ready()) {
            GTEST_SKIP() << "dbus-daemon could not start a bus on this machine";
        }
    }

    static BusDaemon* daemon_;
};

BusDaemon* RealtimeKitBusTest::daemon_ = nullptr;

TEST_F(RealtimeKitBusTest, ReadsTheLimitsAndAsksForTheThreadAtItsPriority) {
    FakeRealtimeKit kit(daemon_->address(), true);
    const auto limits = realtimeKit::limits();
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->maxPriority, 9);
    EXPECT_EQ(limits->rtTimeUsecMax, 150'000);

    const auto thread = static_cast<std::uint64_t>(gettid());
    EXPECT_TRUE(realtimeKit::makeThreadRealtime(thread, 9));
    // An empty optional equals no pair, so this also fails if no request arrived.
    EXPECT_EQ(kit.asked(), std::make_pair(thread, std::uint32_t{9}));
}

TEST_F(RealtimeKitBusTest, ARefusalIsNotAGrant) {
    FakeRealtimeKit kit(daemon_->address(), true);
    kit.refuse = true;
    EXPECT_FALSE(realtimeKit::makeThreadRealtime(static_cast<std::uint64_t>(gettid()), 5));
    // Shows that the false came from the service's refusal, not from a request that was never
    // sent.
    EXPECT_TRUE(kit.asked());
}

TEST_F(RealtimeKitBusTest, ABusWithoutRealtimeKitOffersNothing) {
    FakeRealtimeKit elsewhere(daemon_->address(), false);
    EXPECT_EQ(realtimeKit::limits(), std::nullopt);
    EXPECT_FALSE(realtimeKit::makeThreadRealtime(static_cast<std::uint64_t>(gettid()), 5));
}

}  // namespace
}  // namespace kavrel::testing
