// The screen saver switch of the desktop programs.
#include "client/platform/kavo_screensaver.h"

#include <QCoreApplication>

#ifdef KAVO_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {
std::unique_ptr<TKavoScreenSaver>& Current() {
  static std::unique_ptr<TKavoScreenSaver> s;
  return s;
}

#ifdef KAVO_HAVE_DBUS
const char* kService = "org.freedesktop.ScreenSaver";
const char* kPath = "/org/freedesktop/ScreenSaver";
#endif
}  // namespace

// Inside this destructor the call reaches this class's own SetDisabled, even if a derived class
// overrides it.
TKavoScreenSaver::~TKavoScreenSaver() {
  if (cookie_) SetDisabled(false);
}

bool TKavoScreenSaver::Supported() {
#ifdef KAVO_HAVE_DBUS
  return true;
#else
  return false;
#endif
}

bool TKavoScreenSaver::SetDisabled(bool off) {
  // A repeated switch succeeds without a second Inhibit, so at most one cookie is held and one
  // UnInhibit releases it.
  if (off == Disabled()) return true;
#ifdef KAVO_HAVE_DBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService)) return false;
  QDBusInterface iface(kService, kPath, kService, bus);
  if (!iface.isValid()) return false;
  if (off) {
    QDBusReply<unsigned> r = iface.call("Inhibit", QCoreApplication::applicationName().isEmpty()
                                                       ? QString("KAVO")
                                                       : QCoreApplication::applicationName(),
                                        QString("Disable ScreenSaver when running"));
    // Zero stands for "no request held" in cookie_, so a zero cookie could not be released later
    // and counts as a failure.
    if (!r.isValid() || r.value() == 0) return false;
    cookie_ = r.value();
    return true;
  }
  QDBusReply<void> r = iface.call("UnInhibit", cookie_);
  cookie_ = 0;  // released either way; the service also drops it when we end
  return r.isValid();
#else
  return false;
#endif
}

TKavoScreenSaver& KavoScreenSaver() {
  // Also makes a fresh default after KavoSetScreenSaver was given a null pointer.
  if (!Current()) Current() = std::make_unique<TKavoScreenSaver>();
  return *Current();
}

// The previous object is destroyed here, which withdraws a request it still holds; references
// obtained from KavoScreenSaver before this call become invalid.
void KavoSetScreenSaver(std::unique_ptr<TKavoScreenSaver> s) { Current() = std::move(s); }
