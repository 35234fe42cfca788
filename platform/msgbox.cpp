#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mu;
MessageBoxHandler g_box;
FileDialogHandler g_file;
std::string g_appName = "zentro";

int DefaultBox(const MessageBoxRequest& r) {
  std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
  return (r.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::swap(g_box, handler);
  return handler;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::swap(g_file, handler);
  return handler;
}

bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
  FileDialogHandler h;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    h = g_file;
  }
  if (!h) return false;
  return h(request, paths);
}

const std::string& AppName() { return g_appName; }
void SetAppName(const std::string& name) { g_appName = name; }

}  // namespace platform

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  platform::MessageBoxHandler h;
  {
    std::lock_guard<std::mutex> lock(platform::g_mu);
    h = platform::g_box;
  }
  platform::MessageBoxRequest r{owner, text ? text : "", caption ? caption : "", type};
  return h ? h(r) : platform::DefaultBox(r);
}

int AfxMessageBox(const char* text, UINT type) {
  return MessageBox(nullptr, text, platform::AppName().c_str(), type);
}
