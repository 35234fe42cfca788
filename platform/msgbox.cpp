/*
 * Routes message boxes and file dialogs to the installed handlers. The MessageBox and
 * AfxMessageBox overloads build a request for ShowBox, which falls back to DefaultBox when no
 * handler is set; a file dialog without a handler counts as not confirmed. g_mu guards the
 * handlers only while they are swapped or copied.
 */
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
  // The mask leaves the button bits without icon and default-button flags: MB_YESNO |
  // MB_ICONQUESTION is 0x24, which gives 4 and so IDYES.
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
    // Copied so that the handler runs unlocked: it may wait for the user or open another box.
    h = g_file;
  }
  if (!h) return false;
  return h(request, paths);
}

const std::string& AppName() { return g_appName; }
void SetAppName(const std::string& name) { g_appName = name; }

}  // namespace platform

namespace platform {
namespace {
int ShowBox(const MessageBoxRequest& r) {
  MessageBoxHandler h;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    h = g_box;
  }
  return h ? h(r) : DefaultBox(r);
}
}  // namespace
}  // namespace platform

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  return platform::ShowBox({owner, text ? text : "", caption ? caption : "", type, ""});
}

int MessageBox(HWND owner, const platform::Text& text, const char* caption, UINT type) {
  return platform::ShowBox({owner, text.local, caption ? caption : "", type, text.source});
}

int AfxMessageBox(const char* text, UINT type) {
  return MessageBox(nullptr, text, platform::AppName().c_str(), type);
}

int AfxMessageBox(const platform::Text& text, UINT type) {
  return MessageBox(nullptr, text, platform::AppName().c_str(), type);
}
