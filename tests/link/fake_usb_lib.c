/* A device maker's USB library as a test builds it twice: once declaring
 * its procedures as returning int (a file descriptor, as a library built
 * for this system does), once as returning intptr_t (as libZorvexUSB.so
 * does). fake_usb_set_result() chooses what both procedures return
 * (fake_usb_set_wide_result() a value wider than int);
 * fake_usb_hold(1) makes open_dev wait inside the library until
 * fake_usb_hold(0), like a library whose device does not answer, and
 * fake_usb_calls_held() tells how many calls wait there now. */
#include <pthread.h>
#include <stdint.h>

#ifndef FAKE_USB_HANDLE
#error "FAKE_USB_HANDLE names the declared handle type"
#endif

#define FAKE_USB_EXPORT __attribute__((visibility("default")))

static intptr_t g_result = -1;
static pthread_mutex_t g_mu = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_released = PTHREAD_COND_INITIALIZER;
static int g_hold = 0;
static int g_held = 0;

FAKE_USB_EXPORT void fake_usb_set_result(int result) { g_result = result; }
FAKE_USB_EXPORT void fake_usb_set_wide_result(intptr_t result) { g_result = result; }

FAKE_USB_EXPORT void fake_usb_hold(int hold) {
  pthread_mutex_lock(&g_mu);
  g_hold = hold;
  if (!hold) pthread_cond_broadcast(&g_released);
  pthread_mutex_unlock(&g_mu);
}

FAKE_USB_EXPORT int fake_usb_calls_held(void) {
  int n;
  pthread_mutex_lock(&g_mu);
  n = g_held;
  pthread_mutex_unlock(&g_mu);
  return n;
}

FAKE_USB_EXPORT FAKE_USB_HANDLE open_dev(void) {
  pthread_mutex_lock(&g_mu);
  ++g_held;
  while (g_hold) pthread_cond_wait(&g_released, &g_mu);
  --g_held;
  pthread_mutex_unlock(&g_mu);
  return (FAKE_USB_HANDLE)g_result;
}

FAKE_USB_EXPORT FAKE_USB_HANDLE open_file(const char* pipeName) {
  (void)pipeName;
  return (FAKE_USB_HANDLE)g_result;
}
