#include "doorkit/platform/platform.h"

namespace odp {

Platform platform;
Screen screen;

void flush_all() {
  if (platform.presenter != nullptr) platform.presenter->present(screen);
  if (platform.line != nullptr) platform.line->flush();
}

}  // namespace odp
