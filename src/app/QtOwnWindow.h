#pragma once

#include <QPointer>
#include <QWidget>

#include "output/KeySending.h"

namespace kavrel {

// The main window as key sending sees it: minimised while the keys go out, then back.
class QtOwnWindow : public OwnWindow {
  public:
    explicit QtOwnWindow(QWidget* window) : window_(window) {}

    void minimise() noexcept override;
    void restore() noexcept override;
    void runPendingEvents() noexcept override;

  private:
    QPointer<QWidget> window_;
};

}  // namespace kavrel
