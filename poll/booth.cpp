#include "poll/booth.h"

#include <memory>

namespace ballotry {

constinit Booth booth;

void fresh_booth() {
  // In place: the booth is too large for a temporary on the stack.
  std::destroy_at(&booth);
  std::construct_at(&booth);
}

}  // namespace ballotry
