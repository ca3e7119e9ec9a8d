#pragma once

namespace kavrel {

// The virtual-key code the form knows for a Qt key, 0 for keys it does not act on.
int virtualKeyOf(int qtKey);

}  // namespace kavrel
