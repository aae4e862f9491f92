// Skeleton: the events work fills in listener targets, page and native
// listeners and the pending queue.
#pragma once

namespace zarvo {

class ListenerRegistry {
 public:
};

}  // namespace zarvo
