#pragma once

#include "core/common/errors.h"

namespace kestrel {

// An import or export that cannot be done as asked (no QSOs in the range, a file type we do
// not write, a band without contest name); the message says why, in German (Windows-1252).
class InterchangeError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

}  // namespace kestrel
