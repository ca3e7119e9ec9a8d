/*
 * Asks a daemon on the system bus, through blocking method calls, for its real-time limits or for
 * a priority for one thread. Both public functions open a connection, build a message, send it
 * through ask() and read the reply, keeping no state between calls. The smart pointers release
 * message and connection on every return path. Bus errors are freed unreported, so a caller sees
 * only an empty optional or false.
 */
#include "RealtimeKit.h"

#include <dbus/dbus.h>

#include <memory>

namespace kavrel::realtimeKit {

namespace {

const char* const kService = "org.freedesktop.RealtimeKit1";
const char* const kObject = "/org/freedesktop/RealtimeKit1";
const char* const kInterface = "org.freedesktop.RealtimeKit1";
// The player waits for the answers before its first note: a daemon that hangs must not hold
// it for long.
constexpr int kTimeoutMs = 500;

// libdbus wants a private connection closed before its last reference goes and forbids closing a
// shared one, so this deleter fits only what systemBus() opens.
struct ConnectionClose {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection to the system bus (a shared one could be closed under another user
// in the process), or null.
Connection systemBus() {
    DBusError error;
    dbus_error_init(&error);
    Connection connection(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error));
    dbus_error_free(&error);
    if (connection) {
        // libdbus sets bus connections to exit the process on disconnect; losing the bus must not
        // end the program.
        dbus_connection_set_exit_on_disconnect(connection.get(), false);
    }
    return connection;
}

// The daemon's answer to `call`, or null on an error or no answer.
Message ask(DBusConnection* bus, DBusMessage* call) {
    DBusError error;
    dbus_error_init(&error);
    // Blocks the calling thread. An error reply comes back as null, just as a timeout does.
    // limits() may ask twice, so its replies alone can take 2 x 500 ms = 1 s.
    Message reply(dbus_connection_send_with_reply_and_block(bus, call, kTimeoutMs, &error));
    dbus_error_free(&error);
    return reply;
}

// An integer property of the daemon, whether it is sent as 32 or 64 bits.
std::optional<std::int64_t> integerProperty(DBusConnection* bus, const char* name) {
    Message call(
        dbus_message_new_method_call(kService, kObject, "org.freedesktop.DBus.Properties", "Get"));
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &kInterface,
                                           DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        return std::nullopt;
    }
    const Message reply = ask(bus, call.get());
    DBusMessageIter arguments;
    if (!reply || !dbus_message_iter_init(reply.get(), &arguments) ||
        dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_VARIANT) {
        return std::nullopt;
    }
    DBusMessageIter value;
    dbus_message_iter_recurse(&arguments, &value);
    // The type inside the variant decides the variable's width, because get_basic writes as many
    // bytes as the type has.
    switch (dbus_message_iter_get_arg_type(&value)) {
        case DBUS_TYPE_INT32: {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(&value, &number);
            return number;
        }
        case DBUS_TYPE_INT64: {
            dbus_int64_t number = 0;
            dbus_message_iter_get_basic(&value, &number);
            return number;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<RealtimeKitLimits> limits() {
    const Connection bus = systemBus();
    if (!bus) {
        return std::nullopt;
    }
    const auto priority = integerProperty(bus.get(), "MaxRealtimePriority");
    // Asked only once the first property has arrived, so a silent daemon costs one timeout, not
    // two. It also means that a set `rtTime` implies a set `priority`, which the return below
    // dereferences.
    const auto rtTime = priority ? integerProperty(bus.get(), "RTTimeUSecMax") : std::nullopt;
    if (!rtTime) {
        return std::nullopt;
    }
    return RealtimeKitLimits{static_cast<int>(*priority), *rtTime};
}

bool makeThreadRealtime(std::uint64_t thread, std::uint32_t priority) {
    const Connection bus = systemBus();
    if (!bus) {
        return false;
    }
    Message call(dbus_message_new_method_call(kService, kObject, kInterface, "MakeThreadRealtime"));
    const dbus_uint64_t threadArgument = thread;
    const dbus_uint32_t priorityArgument = priority;
    if (!call ||
        !dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &threadArgument, DBUS_TYPE_UINT32,
                                  &priorityArgument, DBUS_TYPE_INVALID)) {
        return false;
    }
    const Message reply = ask(bus.get(), call.get());
    return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

}  // namespace kavrel::realtimeKit
