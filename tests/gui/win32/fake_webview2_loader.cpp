// A WebView2Loader.dll of the tests' own, built with the SDK's header. It
// exports CreateCoreWebView2EnvironmentWithOptions, and its environments,
// controllers, web views and settings record every call the program makes of
// them. They answer as the runtime does: later, through messages posted to
// the calling thread, never inside the caller's own call. Each environment
// stands for a browser process of its own, with one controller and web view;
// once that process has ended, every call on its objects but Close fails with
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE), as on a closed web view, and is
// recorded as "closed-call". Once the page has been navigated to, the fake
// plays it from a scenario.
//
// BQ_FAKE_WEBVIEW2_LOG, a file: each record is appended as its name and its
// value, in UTF-8, each followed by a NUL byte. "loaded" (the DLL's path) comes
// first, when the DLL is loaded; "step" (the scenario's line) before each step.
// The options the environment is created with are read as the runtime reads
// them: "environmentOptions" ("(null)" or "(set)"), then each property's value
// under its own name ("(null)" for none).
// BQ_FAKE_WEBVIEW2_SCENARIO, a file of one step per line:
//   refuse NAME HRESULT [once|from N]
//                           the method NAME fails at once with HRESULT: each
//                           call, the first only, or the Nth and later ones
//   answer environment|controller HRESULT [once|from N]
//                           that creation completes with HRESULT and nothing:
//                           each one, the first only, or the Nth and later
//   late environment|controller MILLISECONDS
//                           that creation completes that much later
//   post TEXT               the page posts TEXT, a string
//   post-json JSON          the page posts a value that is not a string
//   resize WIDTH HEIGHT     the window is given that outer size
//   minimize, restore, focus
//                           the window is minimised, restored, given the focus
//   await-file VARIABLE     nothing more happens until the file that the
//                           environment variable VARIABLE names exists (15 s
//                           at most; "await-timeout" is recorded then)
//   await-scripts N         the page waits until N scripts have run in all
//   process-failed KIND     the runtime reports that a process ended, KIND
//                           "browser", "render" or any other number of
//                           COREWEBVIEW2_PROCESS_FAILED_KIND. After the
//                           browser's, its objects are closed; after either,
//                           the page is gone and the steps go on once a page
//                           is navigated to again
//   close                   the window is asked to close
//   close-after-scripts N   the window is asked to close once N scripts ran
// The steps from "post" on run one at a time after the first navigation, in
// order, each once the one before it is done.

#define CINTERFACE
#include <windows.h>

#include <WebView2.h>

#include <climits>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/handle_win32.hpp"

namespace {

std::wstring variable(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

std::string utf8_or_null(LPCWSTR text) { return text == nullptr ? "(null)" : utf8(text); }

void record(std::string_view name, std::string_view value = {}) {
  static const std::wstring file = variable(L"BQ_FAKE_WEBVIEW2_LOG");
  if (file.empty()) return;
  std::string entry(name);
  entry += '\0';
  entry += value;
  entry += '\0';
  // Opened for each record: the program may end at any moment, without
  // running anything of this DLL.
  const bq::platform::Handle out(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_ALWAYS, 0, nullptr));
  DWORD written = 0;
  WriteFile(out.get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
}

HRESULT parse_hresult(const std::string& text) { return static_cast<HRESULT>(std::stoul(text, nullptr, 16)); }

struct Step {
  std::string line;
  std::string command;
  std::string argument;  // the rest of the line
};

// A failure the scenario asks for: every time, the first time only, or from
// the `first`th time on.
struct Failure {
  HRESULT code = S_OK;
  int first = 1;
  int last = INT_MAX;

  // What the `count`th call (from 1) answers.
  HRESULT at(int count) const { return count >= first && count <= last ? code : S_OK; }
};

// "HRESULT", "HRESULT once" or "HRESULT from N".
Failure parse_failure(std::istringstream& words) {
  std::string code;
  std::string when;
  words >> code >> when;
  Failure failure{parse_hresult(code)};
  if (when == "once") failure.last = 1;
  if (when == "from") words >> failure.first;
  return failure;
}

struct Scenario {
  std::map<std::string, Failure, std::less<>> refused;
  Failure environment_answer;
  Failure controller_answer;
  UINT environment_late_ms = 0;
  UINT controller_late_ms = 0;
  int close_after_scripts = 0;  // 0: never
  std::vector<Step> page;
};

Scenario read_scenario() {
  Scenario scenario;
  const std::wstring file = variable(L"BQ_FAKE_WEBVIEW2_SCENARIO");
  if (file.empty()) return scenario;
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  if (!in) record("scenario-error", "cannot open " + utf8(file));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t space = line.find(' ');
    Step step{line, line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)};
    std::istringstream words(step.argument);
    std::string first;
    words >> first;
    if (step.command == "refuse") {
      scenario.refused[first] = parse_failure(words);
    } else if (step.command == "answer" && first == "environment") {
      scenario.environment_answer = parse_failure(words);
    } else if (step.command == "answer" && first == "controller") {
      scenario.controller_answer = parse_failure(words);
    } else if (step.command == "late" && (first == "environment" || first == "controller")) {
      UINT milliseconds = 0;
      words >> milliseconds;
      (first == "environment" ? scenario.environment_late_ms : scenario.controller_late_ms) = milliseconds;
    } else if (step.command == "close-after-scripts") {
      scenario.close_after_scripts = std::stoi(first);
    } else {
      scenario.page.push_back(std::move(step));
    }
  }
  return scenario;
}

const Scenario& scenario() {
  static const Scenario read = read_scenario();
  return read;
}

// --- answering later ---------------------------------------------------------

constexpr UINT RUN_TASK = WM_APP + 0x2B;
std::deque<std::function<void()>> tasks;
std::map<UINT_PTR, std::function<void()>> timed_tasks;  // by timer id
UINT_PTR last_timer = 0;
HWND task_window = nullptr;

LRESULT CALLBACK task_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    KillTimer(handle, wparam);
    const auto found = timed_tasks.find(wparam);
    if (found == timed_tasks.end()) return 0;
    std::function<void()> task = std::move(found->second);
    timed_tasks.erase(found);
    task();
    return 0;
  }
  if (message != RUN_TASK || tasks.empty()) return DefWindowProcW(handle, message, wparam, lparam);
  std::function<void()> task = std::move(tasks.front());
  tasks.pop_front();
  task();
  return 0;
}

void make_task_window() {
  if (task_window != nullptr) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = task_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"BqFakeWebView2Tasks";
  RegisterClassW(&window_class);
  task_window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
}

// Runs `task` on this thread once its message is dispatched: one message per
// task, in the order asked.
void later(std::function<void()> task) {
  make_task_window();
  tasks.push_back(std::move(task));
  PostMessageW(task_window, RUN_TASK, 0, 0);
}

// Runs `task` on this thread `milliseconds` from now; at once-later for 0.
void later_by(UINT milliseconds, std::function<void()> task) {
  if (milliseconds == 0) {
    later(std::move(task));
    return;
  }
  make_task_window();
  timed_tasks[++last_timer] = std::move(task);
  SetTimer(task_window, last_timer, milliseconds, nullptr);
}

// --- the objects -------------------------------------------------------------

// Every slot that has no function of its own records its interface and number.
enum Kind { ENVIRONMENT, CONTROLLER, WEB_VIEW, SETTINGS, MESSAGE_ARGS, FAILURE_ARGS };
constexpr const char* KIND_NAMES[] = {"ICoreWebView2Environment",
                                      "ICoreWebView2Controller",
                                      "ICoreWebView2",
                                      "ICoreWebView2Settings",
                                      "ICoreWebView2WebMessageReceivedEventArgs",
                                      "ICoreWebView2ProcessFailedEventArgs"};

template <int K, std::size_t SLOT>
HRESULT STDMETHODCALLTYPE unexpected(void*) {
  record("unexpected", fmt::format("{} slot {}", KIND_NAMES[K], SLOT));
  return E_NOTIMPL;
}

template <int K, typename Vtbl, std::size_t... SLOTS>
void fill_unexpected(Vtbl& vtbl, std::index_sequence<SLOTS...>) {
  auto** slots = reinterpret_cast<void**>(&vtbl);
  ((slots[SLOTS] = reinterpret_cast<void*>(&unexpected<K, SLOTS>)), ...);
}

template <int K, typename Vtbl>
void fill_unexpected(Vtbl& vtbl) {
  fill_unexpected<K>(vtbl, std::make_index_sequence<sizeof(Vtbl) / sizeof(void*)>{});
}

// QueryInterface of an object of the interface whose id is OWN: itself, as
// that interface or IUnknown; anything else is recorded and refused.
template <const IID* OWN, typename Object>
HRESULT STDMETHODCALLTYPE query(Object* self, REFIID iid, void** out) {
  if (IsEqualIID(iid, *OWN) || IsEqualIID(iid, IID_IUnknown)) {
    *out = self;
    return S_OK;
  }
  wchar_t text[40]{};
  StringFromGUID2(iid, text, 40);
  record("QueryInterface", utf8(text));
  *out = nullptr;
  return E_NOINTERFACE;
}

// The objects of a browser live as long as the DLL: their references are
// counted for nobody. Every slot of theirs records an unexpected call until
// it is given a function of its own.
template <typename Object>
ULONG STDMETHODCALLTYPE static_add_ref(Object*) {
  return 2;
}
template <typename Object>
ULONG STDMETHODCALLTYPE static_release(Object*) {
  return 1;
}
template <int K, const IID* OWN, typename Object, typename Vtbl>
void begin_static(Vtbl& vtbl) {
  fill_unexpected<K>(vtbl);
  vtbl.QueryInterface = query<OWN, Object>;
  vtbl.AddRef = static_add_ref<Object>;
  vtbl.Release = static_release<Object>;
}

ICoreWebView2EnvironmentVtbl environment_vtbl;
ICoreWebView2ControllerVtbl controller_vtbl;
ICoreWebView2Vtbl web_view_vtbl;
ICoreWebView2SettingsVtbl settings_vtbl;

// One environment and its browser process, with the one controller and web
// view the program makes on it.
struct Browser {
  ICoreWebView2Environment environment{&environment_vtbl};
  ICoreWebView2Controller controller{&controller_vtbl};
  ICoreWebView2 web_view{&web_view_vtbl};
  ICoreWebView2Settings settings{&settings_vtbl};
  bool running = true;  // false once its process has ended
  ICoreWebView2WebMessageReceivedEventHandler* message_handler = nullptr;
  ICoreWebView2ProcessFailedEventHandler* failure_handler = nullptr;
};

// Each object's browser, from the object's own address.
template <typename Object, Object Browser::*MEMBER>
Browser* browser_of(Object* self) {
  const auto offset = reinterpret_cast<std::size_t>(&(static_cast<Browser*>(nullptr)->*MEMBER));
  return reinterpret_cast<Browser*>(reinterpret_cast<char*>(self) - offset);
}
Browser* of(ICoreWebView2Environment* self) {
  return browser_of<ICoreWebView2Environment, &Browser::environment>(self);
}
Browser* of(ICoreWebView2Controller* self) { return browser_of<ICoreWebView2Controller, &Browser::controller>(self); }
Browser* of(ICoreWebView2* self) { return browser_of<ICoreWebView2, &Browser::web_view>(self); }
Browser* of(ICoreWebView2Settings* self) { return browser_of<ICoreWebView2Settings, &Browser::settings>(self); }

std::vector<std::unique_ptr<Browser>> browsers;  // in the order created
Browser* current = nullptr;                      // the last one created

HWND parent = nullptr;
int scripts_run = 0;
std::map<std::string, int, std::less<>> calls;  // by method name

// Records the call and answers what the scenario says it answers: S_OK, or
// the failure it refuses the call with; on a browser that has ended, the
// closed web view's failure.
HRESULT called(const Browser* browser, std::string_view name, std::string_view value = {}) {
  record(name, value);
  if (browser != nullptr && !browser->running) {
    record("closed-call", name);
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  const int count = ++calls[std::string(name)];
  const auto refused = scenario().refused.find(name);
  return refused == scenario().refused.end() ? S_OK : refused->second.at(count);
}

std::string rect_text(const RECT& rect) {
  return fmt::format("{} {} {} {}", rect.left, rect.top, rect.right, rect.bottom);
}

// A message the page posts: a string, or a value that is not one.
struct MessageArgs {
  ICoreWebView2WebMessageReceivedEventArgs com;  // first: the COM pointer is this object's
  std::wstring json;
  std::wstring text;
  bool is_string = false;
  ULONG references = 1;
};
ICoreWebView2WebMessageReceivedEventArgsVtbl message_args_vtbl;

MessageArgs* args_of(ICoreWebView2WebMessageReceivedEventArgs* com) { return reinterpret_cast<MessageArgs*>(com); }

// A process failure the runtime reports.
struct FailureArgs {
  ICoreWebView2ProcessFailedEventArgs com;  // first: the COM pointer is this object's
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  ULONG references = 1;
};
ICoreWebView2ProcessFailedEventArgsVtbl failure_args_vtbl;

FailureArgs* args_of(ICoreWebView2ProcessFailedEventArgs* com) { return reinterpret_cast<FailureArgs*>(com); }

LPWSTR task_memory_copy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  return copy;
}

// A JSON string literal of `text`, as the runtime writes a posted string.
std::wstring json_string(const std::wstring& text) {
  std::wstring out = L"\"";
  for (const wchar_t c : text) {
    if (c == L'"' || c == L'\\') out += L'\\';
    if (c < 0x20) {
      out += wide(fmt::format("\\u{:04x}", static_cast<unsigned>(c)));
      continue;
    }
    out += c;
  }
  return out + L"\"";
}

void post_to_page(const std::string& argument, bool is_string) {
  auto* args = new MessageArgs{{&message_args_vtbl}, {}, {}, is_string};
  if (is_string) {
    args->text = wide(argument);
    args->json = json_string(args->text);
  } else {
    args->json = wide(argument);
  }
  ICoreWebView2WebMessageReceivedEventHandler* handler = current != nullptr ? current->message_handler : nullptr;
  if (handler != nullptr) handler->lpVtbl->Invoke(handler, &current->web_view, &args->com);
  args->com.lpVtbl->Release(&args->com);
}

void ask_to_close() {
  later([] { PostMessageW(parent, WM_CLOSE, 0, 0); });
}

// --- the page ------------------------------------------------------------------

std::size_t next_step = 0;
bool playing = false;        // since the first navigation
bool awaiting_page = false;  // the page is gone; the steps go on once one is navigated to
int awaited_scripts = 0;     // the steps go on once this many scripts have run

void play(const Step& step);

void play_next() {
  if (next_step < scenario().page.size()) later([] { play(scenario().page[next_step++]); });
}

COREWEBVIEW2_PROCESS_FAILED_KIND failure_kind(const std::string& name) {
  if (name == "browser") return COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  if (name == "render") return COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
  return static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stoi(name));
}

// The runtime's report that a process ended; the page is gone with the
// browser's or its own render process.
bool report_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (current == nullptr) return false;
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  // The runtime closes the web view first: the program hears of it closed.
  if (browser) current->running = false;
  if (ICoreWebView2ProcessFailedEventHandler* handler = current->failure_handler) {
    auto* args = new FailureArgs{{&failure_args_vtbl}, kind};
    handler->lpVtbl->Invoke(handler, &current->web_view, &args->com);
    args->com.lpVtbl->Release(&args->com);
  }
  return browser || kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
}

void play(const Step& step) {
  record("step", step.line);
  std::istringstream words(step.argument);
  if (step.command == "post") {
    post_to_page(step.argument, true);
  } else if (step.command == "post-json") {
    post_to_page(step.argument, false);
  } else if (step.command == "resize") {
    int width = 0;
    int height = 0;
    words >> width >> height;
    SetWindowPos(parent, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  } else if (step.command == "minimize") {
    ShowWindow(parent, SW_MINIMIZE);
  } else if (step.command == "restore") {
    ShowWindow(parent, SW_RESTORE);
  } else if (step.command == "focus") {
    SetFocus(nullptr);
    SetFocus(parent);
  } else if (step.command == "await-file") {
    const std::wstring file = variable(wide(step.argument).c_str());
    int waited = 0;
    for (; waited < 750 && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES; ++waited) Sleep(20);
    if (waited == 750) record("await-timeout", step.argument);
  } else if (step.command == "await-scripts") {
    awaited_scripts = std::stoi(step.argument);
    if (scripts_run < awaited_scripts) return;  // execute_script goes on
  } else if (step.command == "process-failed") {
    if (report_failure(failure_kind(step.argument))) {
      awaiting_page = true;
      return;  // navigate_to_string goes on
    }
  } else if (step.command == "close") {
    PostMessageW(parent, WM_CLOSE, 0, 0);
  } else {
    record("scenario-error", "unknown step: " + step.line);
  }
  play_next();
}

// -- ICoreWebView2WebMessageReceivedEventArgs

ULONG STDMETHODCALLTYPE args_add_ref(ICoreWebView2WebMessageReceivedEventArgs* self) {
  return ++args_of(self)->references;
}
ULONG STDMETHODCALLTYPE args_release(ICoreWebView2WebMessageReceivedEventArgs* self) {
  const ULONG left = --args_of(self)->references;
  if (left == 0) delete args_of(self);
  return left;
}
HRESULT STDMETHODCALLTYPE args_source(ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* source) {
  record("get_Source");
  *source = task_memory_copy(L"about:blank");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_json(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* json) {
  record("get_WebMessageAsJson");
  *json = task_memory_copy(args_of(self)->json);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_string(ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* text) {
  const MessageArgs& args = *args_of(self);
  record("TryGetWebMessageAsString", args.is_string ? "string" : "not a string");
  if (!args.is_string) {
    *text = nullptr;
    return E_INVALIDARG;
  }
  *text = task_memory_copy(args.text);
  return S_OK;
}

// -- ICoreWebView2ProcessFailedEventArgs

ULONG STDMETHODCALLTYPE failure_add_ref(ICoreWebView2ProcessFailedEventArgs* self) {
  return ++args_of(self)->references;
}
ULONG STDMETHODCALLTYPE failure_release(ICoreWebView2ProcessFailedEventArgs* self) {
  const ULONG left = --args_of(self)->references;
  if (left == 0) delete args_of(self);
  return left;
}
HRESULT STDMETHODCALLTYPE failure_kind_of(ICoreWebView2ProcessFailedEventArgs* self,
                                          COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  record("get_ProcessFailedKind", std::to_string(static_cast<int>(args_of(self)->kind)));
  *kind = args_of(self)->kind;
  return S_OK;
}

// -- ICoreWebView2Settings: every flag is on until it is set.

#define BQ_FAKE_SETTING(NAME)                                                     \
  HRESULT STDMETHODCALLTYPE get_##NAME(ICoreWebView2Settings*, BOOL* value) {     \
    *value = TRUE;                                                                \
    return S_OK;                                                                  \
  }                                                                               \
  HRESULT STDMETHODCALLTYPE put_##NAME(ICoreWebView2Settings* self, BOOL value) { \
    return called(of(self), "put_" #NAME, value ? "1" : "0");                     \
  }
BQ_FAKE_SETTING(IsScriptEnabled)
BQ_FAKE_SETTING(IsWebMessageEnabled)
BQ_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
BQ_FAKE_SETTING(IsStatusBarEnabled)
BQ_FAKE_SETTING(AreDevToolsEnabled)
BQ_FAKE_SETTING(AreDefaultContextMenusEnabled)
BQ_FAKE_SETTING(AreHostObjectsAllowed)
BQ_FAKE_SETTING(IsZoomControlEnabled)
BQ_FAKE_SETTING(IsBuiltInErrorPageEnabled)
#undef BQ_FAKE_SETTING

// -- ICoreWebView2

HRESULT STDMETHODCALLTYPE get_settings(ICoreWebView2* self, ICoreWebView2Settings** out) {
  Browser* browser = of(self);
  const HRESULT answer = called(browser, "get_Settings");
  *out = SUCCEEDED(answer) ? &browser->settings : nullptr;
  return answer;
}
HRESULT STDMETHODCALLTYPE add_script(ICoreWebView2* self, LPCWSTR script,
                                     ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  const HRESULT answer = called(of(self), "AddScriptToExecuteOnDocumentCreated", utf8_or_null(script));
  if (FAILED(answer)) return answer;
  handler->lpVtbl->AddRef(handler);
  later([handler] {
    record("answer", "AddScriptToExecuteOnDocumentCreated");
    handler->lpVtbl->Invoke(handler, S_OK, L"1");
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE add_message_received(ICoreWebView2* self,
                                               ICoreWebView2WebMessageReceivedEventHandler* handler,
                                               EventRegistrationToken* token) {
  Browser* browser = of(self);
  const HRESULT answer = called(browser, "add_WebMessageReceived");
  if (FAILED(answer)) return answer;
  handler->lpVtbl->AddRef(handler);
  browser->message_handler = handler;
  token->value = 1;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE remove_message_received(ICoreWebView2* self, EventRegistrationToken) {
  return called(of(self), "remove_WebMessageReceived");
}
HRESULT STDMETHODCALLTYPE add_process_failed(ICoreWebView2* self, ICoreWebView2ProcessFailedEventHandler* handler,
                                             EventRegistrationToken* token) {
  Browser* browser = of(self);
  const HRESULT answer = called(browser, "add_ProcessFailed");
  if (FAILED(answer)) return answer;
  handler->lpVtbl->AddRef(handler);
  browser->failure_handler = handler;
  token->value = 2;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE remove_process_failed(ICoreWebView2* self, EventRegistrationToken) {
  return called(of(self), "remove_ProcessFailed");
}
HRESULT STDMETHODCALLTYPE navigate_to_string(ICoreWebView2* self, LPCWSTR html) {
  const HRESULT answer = called(of(self), "NavigateToString", utf8_or_null(html));
  if (FAILED(answer)) return answer;
  if (!playing || awaiting_page) {
    playing = true;
    awaiting_page = false;
    play_next();
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE execute_script(ICoreWebView2* self, LPCWSTR script,
                                         ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  const HRESULT answer = called(of(self), "ExecuteScript", utf8_or_null(script));
  if (FAILED(answer)) return answer;
  if (handler != nullptr) {
    handler->lpVtbl->AddRef(handler);
    later([handler] {
      handler->lpVtbl->Invoke(handler, S_OK, L"null");
      handler->lpVtbl->Release(handler);
    });
  }
  ++scripts_run;
  if (scripts_run == scenario().close_after_scripts) ask_to_close();
  if (scripts_run == awaited_scripts) play_next();
  return S_OK;
}

// -- ICoreWebView2Controller

HRESULT STDMETHODCALLTYPE get_is_visible(ICoreWebView2Controller*, BOOL* visible) {
  *visible = TRUE;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE put_is_visible(ICoreWebView2Controller* self, BOOL visible) {
  return called(of(self), "put_IsVisible", visible ? "1" : "0");
}
HRESULT STDMETHODCALLTYPE put_bounds(ICoreWebView2Controller* self, RECT bounds) {
  RECT client{};
  GetClientRect(parent, &client);
  return called(of(self), "put_Bounds", rect_text(bounds) + " client " + rect_text(client));
}
HRESULT STDMETHODCALLTYPE move_focus(ICoreWebView2Controller* self, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  return called(of(self), "MoveFocus", std::to_string(static_cast<int>(reason)));
}
HRESULT STDMETHODCALLTYPE get_parent_window(ICoreWebView2Controller*, HWND* window) {
  *window = parent;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE notify_position_changed(ICoreWebView2Controller* self) {
  return called(of(self), "NotifyParentWindowPositionChanged");
}
// Closing a web view that is closed already does nothing.
HRESULT STDMETHODCALLTYPE close_controller(ICoreWebView2Controller*) { return called(nullptr, "Close"); }
HRESULT STDMETHODCALLTYPE get_core_web_view(ICoreWebView2Controller* self, ICoreWebView2** out) {
  Browser* browser = of(self);
  const HRESULT answer = called(browser, "get_CoreWebView2");
  *out = SUCCEEDED(answer) ? &browser->web_view : nullptr;
  return answer;
}

// -- ICoreWebView2Environment

HRESULT STDMETHODCALLTYPE create_controller(ICoreWebView2Environment* self, HWND window,
                                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  wchar_t title[256]{};
  GetWindowTextW(window, title, 256);
  wchar_t class_name[256]{};
  GetClassNameW(window, class_name, 256);
  Browser* browser = of(self);
  const HRESULT answer = called(browser, "CreateCoreWebView2Controller", utf8(title) + "\n" + utf8(class_name));
  if (FAILED(answer)) return answer;
  parent = window;
  handler->lpVtbl->AddRef(handler);
  static int made = 0;
  const HRESULT result = scenario().controller_answer.at(++made);
  later_by(scenario().controller_late_ms, [handler, browser, result] {
    record("answer", "CreateCoreWebView2Controller");
    handler->lpVtbl->Invoke(handler, result, SUCCEEDED(result) ? &browser->controller : nullptr);
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

void build_vtables() {
  begin_static<ENVIRONMENT, &IID_ICoreWebView2Environment, ICoreWebView2Environment>(environment_vtbl);
  environment_vtbl.CreateCoreWebView2Controller = create_controller;

  begin_static<CONTROLLER, &IID_ICoreWebView2Controller, ICoreWebView2Controller>(controller_vtbl);
  controller_vtbl.get_IsVisible = get_is_visible;
  controller_vtbl.put_IsVisible = put_is_visible;
  controller_vtbl.put_Bounds = put_bounds;
  controller_vtbl.MoveFocus = move_focus;
  controller_vtbl.get_ParentWindow = get_parent_window;
  controller_vtbl.NotifyParentWindowPositionChanged = notify_position_changed;
  controller_vtbl.Close = close_controller;
  controller_vtbl.get_CoreWebView2 = get_core_web_view;

  begin_static<WEB_VIEW, &IID_ICoreWebView2, ICoreWebView2>(web_view_vtbl);
  web_view_vtbl.get_Settings = get_settings;
  web_view_vtbl.AddScriptToExecuteOnDocumentCreated = add_script;
  web_view_vtbl.add_WebMessageReceived = add_message_received;
  web_view_vtbl.remove_WebMessageReceived = remove_message_received;
  web_view_vtbl.add_ProcessFailed = add_process_failed;
  web_view_vtbl.remove_ProcessFailed = remove_process_failed;
  web_view_vtbl.NavigateToString = navigate_to_string;
  web_view_vtbl.ExecuteScript = execute_script;

  begin_static<SETTINGS, &IID_ICoreWebView2Settings, ICoreWebView2Settings>(settings_vtbl);
#define BQ_FAKE_SETTING(NAME)            \
  settings_vtbl.get_##NAME = get_##NAME; \
  settings_vtbl.put_##NAME = put_##NAME;
  BQ_FAKE_SETTING(IsScriptEnabled)
  BQ_FAKE_SETTING(IsWebMessageEnabled)
  BQ_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  BQ_FAKE_SETTING(IsStatusBarEnabled)
  BQ_FAKE_SETTING(AreDevToolsEnabled)
  BQ_FAKE_SETTING(AreDefaultContextMenusEnabled)
  BQ_FAKE_SETTING(AreHostObjectsAllowed)
  BQ_FAKE_SETTING(IsZoomControlEnabled)
  BQ_FAKE_SETTING(IsBuiltInErrorPageEnabled)
#undef BQ_FAKE_SETTING

  fill_unexpected<MESSAGE_ARGS>(message_args_vtbl);
  message_args_vtbl.QueryInterface =
      query<&IID_ICoreWebView2WebMessageReceivedEventArgs, ICoreWebView2WebMessageReceivedEventArgs>;
  message_args_vtbl.AddRef = args_add_ref;
  message_args_vtbl.Release = args_release;
  message_args_vtbl.get_Source = args_source;
  message_args_vtbl.get_WebMessageAsJson = args_json;
  message_args_vtbl.TryGetWebMessageAsString = args_string;

  fill_unexpected<FAILURE_ARGS>(failure_args_vtbl);
  failure_args_vtbl.QueryInterface =
      query<&IID_ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs>;
  failure_args_vtbl.AddRef = failure_add_ref;
  failure_args_vtbl.Release = failure_release;
  failure_args_vtbl.get_ProcessFailedKind = failure_kind_of;
}

// The options as the runtime reads them, each property through its getter.
void record_options(ICoreWebView2EnvironmentOptions* options) {
  record("environmentOptions", options == nullptr ? "(null)" : "(set)");
  if (options == nullptr) return;
  using Getter = HRESULT(STDMETHODCALLTYPE*)(ICoreWebView2EnvironmentOptions*, LPWSTR*);
  const std::pair<const char*, Getter> texts[] = {
      {"AdditionalBrowserArguments", options->lpVtbl->get_AdditionalBrowserArguments},
      {"Language", options->lpVtbl->get_Language},
      {"TargetCompatibleBrowserVersion", options->lpVtbl->get_TargetCompatibleBrowserVersion},
  };
  for (const auto& [name, get] : texts) {
    LPWSTR value = nullptr;
    const HRESULT got = get(options, &value);
    record(name, SUCCEEDED(got) ? utf8_or_null(value) : fmt::format("(failed {:08X})", static_cast<unsigned>(got)));
    CoTaskMemFree(value);
  }
  BOOL allow = TRUE;
  const HRESULT got = options->lpVtbl->get_AllowSingleSignOnUsingOSPrimaryAccount(options, &allow);
  record("AllowSingleSignOnUsingOSPrimaryAccount", SUCCEEDED(got) ? (allow ? "1" : "0") : "(failed)");
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  static const bool built = (build_vtables(), true);
  (void)built;
  record("browserExecutableFolder", utf8_or_null(browser_folder));
  record("userDataFolder", utf8_or_null(data_folder));
  record_options(options);
  const HRESULT answer = called(nullptr, "CreateCoreWebView2EnvironmentWithOptions");
  if (FAILED(answer)) return answer;
  // Each environment the program asks for starts a browser of its own.
  browsers.push_back(std::make_unique<Browser>());
  Browser* browser = browsers.back().get();
  current = browser;
  handler->lpVtbl->AddRef(handler);
  const HRESULT result = scenario().environment_answer.at(static_cast<int>(browsers.size()));
  later_by(scenario().environment_late_ms, [handler, browser, result] {
    record("answer", "CreateCoreWebView2EnvironmentWithOptions");
    handler->lpVtbl->Invoke(handler, result, SUCCEEDED(result) ? &browser->environment : nullptr);
    handler->lpVtbl->Release(handler);
  });
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size())));
    record("loaded", utf8(path));
  }
  return TRUE;
}
