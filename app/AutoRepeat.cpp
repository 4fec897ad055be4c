/*
 * Turns on detectable auto-repeat under X11, so a held key reports no release between repeats;
 * otherwise nothing.
 */
#include "app/AutoRepeat.h"

#include <X11/XKBlib.h>

#include <QGuiApplication>

void EnableDetectableAutoRepeat() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return;
  Bool supported = False;
  XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}
