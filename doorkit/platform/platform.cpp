#include "doorkit/platform/platform.h"

namespace odp {

Platform platform;
Screen screen;

void flush_all() {
  // The caller's bytes first: the screen may still have a display file's
  // held-back work to do before it can be drawn.
  if (platform.line != nullptr) platform.line->flush();
  if (platform.presenter != nullptr) platform.presenter->present(screen);
}

}  // namespace odp
