// Message boxes and file-open dialogs go through one place, so that the GUI
// shows real dialogs, the command line prints, and tests see every box and
// answer it without a window. Callable from any thread; the handler decides
// where the box is shown (the Qt handler runs it on the UI thread and waits).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/text.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
// The second button (No of MB_YESNO) is the default.
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace platform {

struct MessageBoxRequest {
  HWND owner = nullptr;  // may be null
  std::string text;      // UTF-8, exactly as the program passes it (in the user's language)
  std::string caption;
  UINT type = MB_OK;
  // The text as written, before translation (platform::Text::source), for
  // output that scripts read; "" when it is text itself.
  std::string source;

  const std::string& SourceText() const { return source.empty() ? text : source; }
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs a handler and returns the previous one. The default prints
// "caption: text" to stderr and answers IDOK.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

struct FileDialogRequest {
  HWND owner = nullptr;
  bool open = true;    // open (true) or save
  std::string filter;  // MFC-style filter text, e.g. "All File(*.*) |*.*||"
  std::string defaultName;
  std::string defaultExt;
  bool mustExist = true;
  bool multiSelect = false;
  std::string title;  // "" for the platform's own ("Open", "Save As")
};
// Returns true and fills paths when the user confirmed.
using FileDialogHandler = std::function<bool(const FileDialogRequest&, std::vector<std::string>* paths)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths);

// The application's name, the caption of AfxMessageBox.
const std::string& AppName();
void SetAppName(const std::string& name);

}  // namespace platform

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// A text in both forms: the box shows text.local; text.source goes with it
// (MessageBoxRequest::source).
int MessageBox(HWND owner, const platform::Text& text, const char* caption, UINT type);
// Owned by the main window, caption = the application's name.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int AfxMessageBox(const platform::Text& text, UINT type = MB_OK);
