/*
 * Maps each cause of a window system failure to the Japanese text shown to the user, working the
 * subject into it for the two causes that concern a particular key.
 */
#include "WindowSystemError.h"

namespace kavrel {

std::string windowSystemErrorMessage(const WindowSystemError& error) {
    using Cause = WindowSystemError::Cause;
    switch (error.cause) {
        case Cause::NoDisplay:
            return "X サーバーに接続できません（DISPLAY を確かめてください）";
        case Cause::NoKeyInjection:
            return "X サーバーに XTEST 拡張がないため、キーを送信できません";
        case Cause::KeyMissing:
            return "キーボード配列に送信するキーがありません（" + error.subject + "）";
        case Cause::NoShiftKey:
            return "キーボード配列に Shift キーがありません";
        case Cause::KeyNotTypeable:
            return "キーボード配列で修飾キーなしにもShiftでも打てないキーです（" + error.subject +
                   "）";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace kavrel
