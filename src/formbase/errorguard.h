// The forms use the program's one error guard (frame/errorguard.h) under these names.
#pragma once

#include "frame/errorguard.h"

namespace formbase {

using frame::AbortError;
using frame::ErrorHandler;
using frame::ErrorResult;
using frame::guardedSlot;
using frame::isAborting;
using frame::methodName;
using frame::runGuarded;
using frame::runSlot;
using frame::setAborting;
using frame::slotDepth;

} // namespace formbase
