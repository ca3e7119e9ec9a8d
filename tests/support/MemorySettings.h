/*
 * Keeps settings as text in a map, where integers go through the same write as strings, so 120
 * reads back as "120".
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "model/Settings.h"

namespace kavrel::testing {

// A settings file held in memory: section and key to the text written.
class MemorySettings : public SettingsStore {
  public:
    // Turns true at the first write; filling `keys` directly leaves it unchanged.
    bool present = false;
    std::map<std::pair<std::string, std::string>, std::string> keys;

    bool exists() const override { return present; }
    std::optional<std::string> readString(const std::string& s, const std::string& k) override {
        auto it = keys.find({s, k});
        // A stored empty text comes back as a value, distinct from a missing key.
        return it == keys.end() ? std::nullopt : std::optional(it->second);
    }
    void writeInt(const std::string& s, const std::string& k, int v) override {
        writeString(s, k, std::to_string(v));
    }
    void writeString(const std::string& s, const std::string& k, const std::string& v) override {
        present = true;
        keys[{s, k}] = v;
    }
};

}  // namespace kavrel::testing
