// One screen saver at a time per user: a lock on a file in the user's runtime
// folder, held for the life of the process.
#include "tools/sskavo/sskavo_lock.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString SsKavoLock::DefaultPath() {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QDir(dir).exists())
    return QDir::tempPath() + "/ScreenSaverSemaphore-" + QString::number(getuid()) + ".lock";
  return dir + "/ScreenSaverSemaphore.lock";
}

bool SsKavoLock::Acquire(const QString& path) {
  Release();
  int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void SsKavoLock::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}
