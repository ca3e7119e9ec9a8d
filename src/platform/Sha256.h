#pragma once

#include <string>
#include <string_view>

namespace kavrel {

// The SHA-256 of `bytes` in lowercase hex (OpenSSL's libcrypto), as sha256sum prints it.
std::string sha256Hex(std::string_view bytes);

}  // namespace kavrel
