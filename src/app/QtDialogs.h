#pragma once

#include <QPointer>
#include <QWidget>

#include "model/UserDialogs.h"

namespace kavrel {

// Message boxes and questions as real modal boxes over the main window.
class QtDialogs : public UserDialogs {
  public:
    void setParent(QWidget* parent) { parent_ = parent; }

    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& text, Default defaultButton) override;
    void showError(const std::string& text) override;
    std::optional<std::string> chooseFileToOpen(const std::string& folder) override;

  private:
    QPointer<QWidget> parent_;
};

}  // namespace kavrel
