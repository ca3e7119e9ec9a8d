#pragma once

#include <optional>
#include <string>

namespace kavrel {

// Message boxes and questions. The window answers them with real boxes; tests from a script.
class UserDialogs {
  public:
    enum class Default { Yes, No };

    virtual ~UserDialogs() = default;
    // A plain message box with an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // A warning box with Yes and No; returns true for Yes.
    virtual bool askYesNo(const std::string& text, Default defaultButton) = 0;
    // The error box of a handler that failed (a conversion that did not hold a number).
    virtual void showError(const std::string& text) = 0;
    // The file dialog of "ファイルを開く…", starting in `folder` (empty: the current one): the
    // chosen file's path as the system's bytes, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFileToOpen(const std::string& folder) = 0;
};

}  // namespace kavrel
