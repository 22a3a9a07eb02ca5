// The screen saver switch of the desktop programs. On Linux a program does
// not switch the user's screen saver off for everybody; it asks the session's
// screen saver service (org.freedesktop.ScreenSaver on the session D-Bus) not
// to start while it runs. The request ends with the program, so a crash never
// leaves the screen saver off. Without a session bus (a headless run) or
// without the service, a switch answers false and nothing else happens.
#pragma once

#include <memory>

class TKavoScreenSaver {
 public:
  virtual ~TKavoScreenSaver();
  // off true: the screen saver is kept from starting while the program runs;
  // false: that request is withdrawn. Answers whether the service took it.
  virtual bool SetDisabled(bool off);
  bool Disabled() const { return cookie_ != 0; }
  // Whether the screen saver would start now (it is "active" unless this
  // program holds it off).
  virtual bool Active() const { return !Disabled(); }
  // Whether this build can reach the service at all.
  static bool Supported();

 protected:
  unsigned cookie_ = 0;
};

// The stand-in every program uses; tests put their own in.
TKavoScreenSaver& KavoScreenSaver();
void KavoSetScreenSaver(std::unique_ptr<TKavoScreenSaver> s);
