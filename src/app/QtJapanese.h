#pragma once

class QCoreApplication;

namespace kavrel {

// Qt's own texts (the file dialog, the edit boxes' menus, the buttons of its boxes) in
// Japanese, as the rest of the window is: qtbase_ja from Qt's translations folder. False when
// it is not installed; Qt then keeps its English.
bool loadQtJapanese(QCoreApplication& app);

}  // namespace kavrel
