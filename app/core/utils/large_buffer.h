#pragma once
// Room for a byte array of many megabytes (a whole document file) in memory that the system may
// back with huge pages. Filled 4 KiB page by page, such a buffer costs a fault per page, which on
// a virtual machine can be a trip to the host each and then takes longer than the work that fills it.
#include <QByteArray>
#include "app_export.h"

class APP_EXPORT LargeBuffer {
 public:
  LargeBuffer() = delete;

  // An empty byte array with room for at least capacity bytes; below a few megabytes, a plain one.
  static QByteArray withCapacity(qsizetype capacity);
};
