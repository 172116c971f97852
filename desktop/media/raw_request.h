// The first checks of every raw-body command: the body must be bytes, and a failed step answers the call.
#pragma once

#include <string_view>

#include "desktop/ipc/call.h"

namespace durira::media {

// Rejects a call whose body came as JSON with the command's own sentence; answers whether the body is bytes.
inline bool body_is_bytes(ipc::Call& call, std::string_view sentence) {
  if (call.body_kind() == ipc::BodyKind::Raw) return true;
  call.reject(sentence);
  return false;
}

// Answers a status: null on success, the sentence on failure.
inline void answer_null(ipc::Call& call, const Status<>& status) {
  if (!status.ok()) return call.reject(status.error());
  call.resolve(nullptr);
}

}  // namespace durira::media
