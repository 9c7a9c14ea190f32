// The mapping from errno values to the failure kinds the programs report.
#include "platform/failure.h"

#include <cerrno>

namespace platform {

FailureKind failureKindFromErrno(int err) {
  // An if-chain rather than a switch: EWOULDBLOCK and EAGAIN may share a value.
  if (err == ENOENT) return FailureKind::FileNotFound;
  if (err == ENOTDIR) return FailureKind::PathNotFound;
  if (err == EACCES || err == EPERM || err == EROFS || err == EWOULDBLOCK || err == EAGAIN)
    return FailureKind::PermissionDenied;
  if (err == ENAMETOOLONG || err == EINVAL) return FailureKind::BadFileName;
  if (err == ENOSPC || err == EDQUOT) return FailureKind::DiskFull;
  if (err == EIO) return FailureKind::DeviceIo;
  if (err == ENXIO || err == ENODEV) return FailureKind::DeviceUnavailable;
  return FailureKind::Other;
}

}  // namespace platform
