/* A device maker's USB library as a test builds it twice: once declaring
 * its procedures as returning int (a file descriptor, as a library built
 * for this system does), once as returning intptr_t (as libZorvexUSB.so
 * does). fake_usb_set_result() chooses what both procedures return. */
#include <stdint.h>

#ifndef FAKE_USB_HANDLE
#error "FAKE_USB_HANDLE names the declared handle type"
#endif

#define FAKE_USB_EXPORT __attribute__((visibility("default")))

static int g_result = -1;

FAKE_USB_EXPORT void fake_usb_set_result(int result) { g_result = result; }
FAKE_USB_EXPORT FAKE_USB_HANDLE open_dev(void) { return g_result; }
FAKE_USB_EXPORT FAKE_USB_HANDLE open_file(const char* pipeName) {
  (void)pipeName;
  return g_result;
}
