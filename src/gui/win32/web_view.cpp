// The web view on Windows: WebView2, reached through WebView2Loader.dll in the
// program's own folder. The runtime answers each creation step later, on the
// UI thread; building the view waits for every answer while it dispatches the
// thread's window messages, so the window stays responsive meanwhile, and
// stops waiting as soon as the window is asked to close.

#include "gui/web_view.hpp"

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "gui/event_loop.hpp"
#include "gui/startup_failure.hpp"
#include "gui/win32/web_view.hpp"
#include "gui/win32/window.hpp"
#include "platform/wide_text_win32.hpp"

namespace bq::gui {

// gui/win32/ipc.js, compiled in.
extern const std::string_view IPC_SCRIPT;

struct WebContext {
  std::wstring data_folder;
};

namespace {

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR data_folder,
                                                   ICoreWebView2EnvironmentOptions* options,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace

// Lives until the process ends, across every view made anew on its window.
struct WebView {
  Window* window;
  CreateEnvironment create;  // the loader's
  std::wstring data_folder;
  std::wstring page;  // kept to load it anew after its render process ended
  PageMessageHandler on_message;
  // Both null while the view is being made, and held until it is made anew.
  ICoreWebView2Controller* controller = nullptr;
  ICoreWebView2* view = nullptr;
  // Numbers the views made on the window, so that the runtime's reports about
  // an earlier one are told apart.
  LPARAM number = 0;
  bool being_made = false;
  // A process failure reported while the view was being made, handled once
  // it is made.
  std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> failure_while_made = std::nullopt;
};

namespace {

// One reference to a COM object, released with it.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(ComRef&& other) noexcept : object_(other.release()) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = other.release();
    }
    return *this;
  }
  ~ComRef() { reset(); }

  // A reference of its own to `object`.
  static ComRef share(T* object) {
    ComRef ref;
    ref.object_ = object;
    if (object != nullptr) object->AddRef();
    return ref;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  // For an out-parameter: drops the reference held, if any.
  T** put() {
    reset();
    return &object_;
  }
  // Hands the reference over to the caller.
  T* release() { return std::exchange(object_, nullptr); }
  void reset() {
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }

 private:
  T* object_ = nullptr;
};

// The IUnknown part of the COM classes below, which mingw-w64 cannot take
// from WRL: a reference count that starts at one, its creator's, and the
// interface `Interface` and IUnknown.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, iid_) || IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;

 private:
  const IID& iid_;
  std::atomic<ULONG> references_{1};
};

// A COM object of the handler interface `Interface` whose Invoke calls a
// function: this one class stands for every completion and event handler.
template <typename Interface, typename... Args>
class Handler final : public ComObject<Interface> {
 public:
  using Body = std::function<HRESULT(Args...)>;

  static ComRef<Interface> make(const IID& iid, Body body) {
    ComRef<Interface> ref;
    *ref.put() = new Handler(iid, std::move(body));
    return ref;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  Handler(const IID& iid, Body body) : ComObject<Interface>(iid), body_(std::move(body)) {}

  Body body_;
};

using EnvironmentCompleted =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompleted =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using ScriptRun = Handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;
using MessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ProcessFailed =
    Handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

// Turns off the runtime's own additions to a page (the text-selection mini
// menu, the PDF mini menu, SmartScreen's check of every address), as the
// web-view library the program was designed with does by default.
constexpr wchar_t BROWSER_ARGUMENTS[] = L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
// The runtime version that the SDK's header was made for, which the SDK's own
// options object asks for (scripts/setup-webview2-sdk.sh pins both).
constexpr wchar_t TARGET_BROWSER_VERSION[] = L"" BQ_WEBVIEW2_BROWSER_VERSION;

// A copy of `text` for the caller to free with CoTaskMemFree; null for null.
HRESULT copy_out(const std::optional<std::wstring>& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (!text) return S_OK;
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  text->copy(copy, text->size());
  copy[text->size()] = L'\0';
  *value = copy;
  return S_OK;
}

std::optional<std::wstring> copy_in(LPCWSTR value) {
  return value == nullptr ? std::nullopt : std::optional<std::wstring>(value);
}

// The environment's options, in place of the SDK's options object, which
// needs WRL. Only the first options interface: the runtime takes its defaults
// for what the later ones would carry.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  static ComRef<ICoreWebView2EnvironmentOptions> make() {
    ComRef<ICoreWebView2EnvironmentOptions> ref;
    *ref.put() = new EnvironmentOptions;
    return ref;
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = copy_in(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  EnvironmentOptions() : ComObject(IID_ICoreWebView2EnvironmentOptions) {}

  std::optional<std::wstring> arguments_{BROWSER_ARGUMENTS};
  std::optional<std::wstring> language_;  // null: the system's language
  std::optional<std::wstring> target_version_{TARGET_BROWSER_VERSION};
  BOOL single_sign_on_ = FALSE;
};

constexpr wchar_t LOADER[] = L"WebView2Loader.dll";

// NavigateToString hands the page on as a data: URL of its UTF-8 bytes in
// base64, and the browser loads a blank page, without any error, once that
// URL reaches 2 MiB: a page of 1,572,834 ASCII characters loads, one of
// 1,572,835 does not.
constexpr std::string_view PAGE_URL_START = "data:text/html;charset=utf-8;base64,";
constexpr std::size_t PAGE_URL_LIMIT = 2 * 1024 * 1024;

// Pauses before the second to fifth tries of a failed creation: about four
// seconds in all, for a runtime that is still being set up or updated, as on
// a machine's first start.
constexpr DWORD RETRY_PAUSES_MS[] = {250, 500, 1000, 2000};

// "WHAT: the system's message (0xHRESULT)".
std::string failure_text(std::string_view what, HRESULT code) {
  return fmt::format("{}: {}", what, platform::hresult_message(code));
}

support::Unexpected failure(std::string_view what, HRESULT code) {
  return support::Unexpected(failure_text(what, code));
}

// Fails when the web view would load `page` blank, saying why.
support::Result<void> check_page_size(std::wstring_view page) {
  const std::size_t bytes = platform::to_utf8(page).size();
  const std::size_t url = PAGE_URL_START.size() + (bytes + 2) / 3 * 4;
  if (url < PAGE_URL_LIMIT) return {};
  return support::Unexpected(fmt::format(
      "the page of {} bytes (UTF-8) is too large: as the data: URL the web view loads it would be {} characters, "
      "and only a URL under {} loads",
      bytes, url, PAGE_URL_LIMIT));
}

// The folder of the running program, with its closing backslash.
support::Result<std::wstring> program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return failure("the program's own path could not be read", HRESULT_FROM_WIN32(GetLastError()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L'\\') + 1);
  return path;
}

// CreateCoreWebView2EnvironmentWithOptions of the loader beside the program,
// or why there is none. The loader is taken by its full path, and its own
// imports from the system folder only: the program runs elevated, so no DLL
// may come from the current folder or PATH.
support::Result<CreateEnvironment> load_loader() {
  const support::Result<std::wstring> folder = program_folder();
  if (!folder) return support::Unexpected(folder.error());
  const std::wstring path = *folder + LOADER;
  const HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loader == nullptr) {
    return failure(fmt::format("WebView2Loader.dll could not be loaded from {}", platform::to_utf8(path)),
                   HRESULT_FROM_WIN32(GetLastError()));
  }
  const FARPROC create = GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr) {
    return failure("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions",
                   HRESULT_FROM_WIN32(GetLastError()));
  }
  return reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(create));
}

enum class Waited { DONE, TIMED_OUT, CLOSING };

// Dispatches the UI thread's messages until `done` holds or `milliseconds`
// have passed (INFINITE: until `done`). Stops at once when the window is
// asked to close, or the thread to quit (the quit is posted again for the
// loop that comes after).
Waited dispatch_until(const EventLoop& loop, const bool& done, DWORD milliseconds = INFINITE) {
  const ULONGLONG start = GetTickCount64();
  MSG message;
  for (;;) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return Waited::CLOSING;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (is_closing(loop)) return Waited::CLOSING;
      if (done) return Waited::DONE;
    }
    if (is_closing(loop)) return Waited::CLOSING;
    if (done) return Waited::DONE;
    DWORD wait = INFINITE;
    if (milliseconds != INFINITE) {
      const ULONGLONG waited = GetTickCount64() - start;
      if (waited >= milliseconds) return Waited::TIMED_OUT;
      wait = static_cast<DWORD>(milliseconds - waited);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// What one creation step gave: its object, or its failure; the failure's
// HRESULT decides whether it is tried again.
template <typename T>
struct Made {
  support::Result<ComRef<T>> value;
  HRESULT code = S_OK;
};

template <typename T>
Made<T> made_failure(HRESULT code, std::string text) {
  return Made<T>{support::Unexpected(std::move(text)), code};
}

template <typename T>
Made<T> made_failure(std::string_view what, HRESULT code) {
  return made_failure<T>(code, failure_text(what, code));
}

// What one asynchronous step answered. Shared with its completion handler,
// which the runtime may still call after the build has given up.
template <typename T>
struct Answer {
  bool done = false;
  HRESULT result = E_PENDING;
  ComRef<T> value;
};

// The step's object once `answer` has come, or why there is none.
template <typename T>
Made<T> await_answer(const EventLoop& loop, std::string_view what, Answer<T>& answer) {
  if (dispatch_until(loop, answer.done) == Waited::CLOSING) {
    return made_failure<T>(what, HRESULT_FROM_WIN32(ERROR_CANCELLED));
  }
  if (FAILED(answer.result)) return made_failure<T>(what, answer.result);
  if (answer.value.get() == nullptr) return made_failure<T>(what, E_POINTER);
  return Made<T>{std::move(answer.value)};
}

Made<ICoreWebView2Environment> create_environment(const WebView& web_view) {
  constexpr std::string_view WHAT = "the WebView2 environment could not be created";
  auto answer = std::make_shared<Answer<ICoreWebView2Environment>>();
  const auto handler = EnvironmentCompleted::make(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                                  [answer](HRESULT result, ICoreWebView2Environment* environment) {
                                                    answer->result = result;
                                                    answer->value =
                                                        ComRef<ICoreWebView2Environment>::share(environment);
                                                    answer->done = true;
                                                    return S_OK;
                                                  });
  // No browser folder: the runtime installed on the system.
  const auto options = EnvironmentOptions::make();
  const HRESULT called = web_view.create(nullptr, web_view.data_folder.c_str(), options.get(), handler.get());
  if (FAILED(called)) return made_failure<ICoreWebView2Environment>(WHAT, called);
  return await_answer(web_view.window->loop, WHAT, *answer);
}

Made<ICoreWebView2Controller> create_controller(const WebView& web_view, ICoreWebView2Environment* environment) {
  constexpr std::string_view WHAT = "the WebView2 controller could not be created";
  auto answer = std::make_shared<Answer<ICoreWebView2Controller>>();
  const auto handler = ControllerCompleted::make(IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                                 [answer](HRESULT result, ICoreWebView2Controller* controller) {
                                                   answer->result = result;
                                                   answer->value = ComRef<ICoreWebView2Controller>::share(controller);
                                                   answer->done = true;
                                                   return S_OK;
                                                 });
  const HRESULT called = environment->CreateCoreWebView2Controller(web_view.window->handle, handler.get());
  if (FAILED(called)) return made_failure<ICoreWebView2Controller>(WHAT, called);
  return await_answer(web_view.window->loop, WHAT, *answer);
}

// Whether a creation that failed with `code` may succeed from a new
// environment. Not without a runtime; not when another run's browser holds
// the data folder with other options (the runtime asks for no retry then);
// not when the window was closed meanwhile.
bool worth_retrying(HRESULT code) {
  return code != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) && code != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) &&
         code != HRESULT_FROM_WIN32(ERROR_CANCELLED);
}

// A new environment and its controller on the window; each failure of
// either is tried again from a new environment, as the runtime advises, a few
// times over a few seconds. The last failure when none succeeds.
Made<ICoreWebView2Controller> create_controller_with_retries(const WebView& web_view) {
  Made<ICoreWebView2Controller> last;
  for (std::size_t attempt = 0;; ++attempt) {
    if (attempt > 0) {
      constexpr bool NEVER = false;
      if (dispatch_until(web_view.window->loop, NEVER, RETRY_PAUSES_MS[attempt - 1]) == Waited::CLOSING) {
        return made_failure<ICoreWebView2Controller>("the web view was not made: the window is closing",
                                                     HRESULT_FROM_WIN32(ERROR_CANCELLED));
      }
    }
    Made<ICoreWebView2Environment> environment = create_environment(web_view);
    if (environment.value) {
      last = create_controller(web_view, environment.value->get());
      if (last.value) return last;
    } else {
      last = made_failure<ICoreWebView2Controller>(environment.code, std::move(environment.value).error());
    }
    if (!worth_retrying(last.code) || attempt == std::size(RETRY_PAUSES_MS)) return last;
  }
}

// Developer tools off and no status bar; the context menu, zoom and the
// browser's accelerator keys keep the runtime's defaults (on).
support::Result<void> apply_settings(ICoreWebView2* view) {
  ComRef<ICoreWebView2Settings> settings;
  if (const HRESULT got = view->get_Settings(settings.put()); FAILED(got) || settings.get() == nullptr) {
    return failure("the WebView2 settings could not be read", FAILED(got) ? got : E_POINTER);
  }
  if (const HRESULT set = settings->put_AreDevToolsEnabled(FALSE); FAILED(set)) {
    return failure("the WebView2 setting AreDevToolsEnabled was refused", set);
  }
  if (const HRESULT set = settings->put_IsStatusBarEnabled(FALSE); FAILED(set)) {
    return failure("the WebView2 setting IsStatusBarEnabled was refused", set);
  }
  return {};
}

// Tells the window, by a message of its own, of each process of the runtime
// that ended while this view lives.
support::Result<void> add_process_failed_handler(ICoreWebView2* view, HWND window, LPARAM view_number) {
  const auto handler =
      ProcessFailed::make(IID_ICoreWebView2ProcessFailedEventHandler,
                          [window, view_number](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                            if (args != nullptr && SUCCEEDED(args->get_ProcessFailedKind(&kind))) {
                              PostMessageW(window, WEB_VIEW_PROCESS_FAILED, static_cast<WPARAM>(kind), view_number);
                            }
                            return S_OK;
                          });
  EventRegistrationToken token{};
  if (const HRESULT added = view->add_ProcessFailed(handler.get(), &token); FAILED(added)) {
    return failure("the web view's process failure handler could not be added", added);
  }
  return {};
}

// Adds the window.ipc script for every new document and waits until the
// runtime has taken it, so that it is in place before the page loads.
support::Result<void> add_ipc_script(const EventLoop& loop, ICoreWebView2* view) {
  constexpr std::string_view WHAT = "the page's message script could not be added";
  auto done = std::make_shared<bool>(false);
  auto result = std::make_shared<HRESULT>(E_PENDING);
  const auto handler = ScriptAdded::make(IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                                         [done, result](HRESULT answer, LPCWSTR) {
                                           *result = answer;
                                           *done = true;
                                           return S_OK;
                                         });
  const HRESULT called =
      view->AddScriptToExecuteOnDocumentCreated(platform::to_wide(IPC_SCRIPT).c_str(), handler.get());
  if (FAILED(called)) return failure(WHAT, called);
  if (dispatch_until(loop, *done) == Waited::CLOSING) return failure(WHAT, HRESULT_FROM_WIN32(ERROR_CANCELLED));
  if (FAILED(*result)) return failure(WHAT, *result);
  return {};
}

// Hands each message that the page posted as a string to the web view's
// handler; the runtime delivers them on the UI thread, in order.
support::Result<void> add_message_handler(ICoreWebView2* view, WebView* web_view) {
  const auto handler = MessageReceived::make(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [web_view](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        // Fails for anything that is not a string: that is dropped.
        if (args != nullptr && SUCCEEDED(args->TryGetWebMessageAsString(&text)) && text != nullptr) {
          const std::string body = platform::to_utf8(text);
          CoTaskMemFree(text);
          web_view->on_message(body);
        } else {
          CoTaskMemFree(text);
        }
        return S_OK;
      });
  EventRegistrationToken token{};
  if (const HRESULT added = view->add_WebMessageReceived(handler.get(), &token); FAILED(added)) {
    return failure("the page's message handler could not be added", added);
  }
  return {};
}

void fill_client_area(ICoreWebView2Controller* controller, HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  controller->put_Bounds(client);
}

// Environment, controller, settings, handlers, the window.ipc script and the
// page, into `web_view`; the failure when one of them fails.
support::Result<void> make_view_steps(WebView& web_view) {
  const EventLoop& loop = web_view.window->loop;
  const HWND window = web_view.window->handle;
  Made<ICoreWebView2Controller> made = create_controller_with_retries(web_view);
  if (!made.value) return support::Unexpected(std::move(made.value).error());
  ComRef<ICoreWebView2Controller>& controller = *made.value;

  ComRef<ICoreWebView2> view;
  if (const HRESULT got = controller->get_CoreWebView2(view.put()); FAILED(got) || view.get() == nullptr) {
    return failure("the WebView2 controller has no web view", FAILED(got) ? got : E_POINTER);
  }
  if (auto applied = apply_settings(view.get()); !applied) return applied;
  if (auto added = add_process_failed_handler(view.get(), window, web_view.number); !added) return added;
  fill_client_area(controller.get(), window);
  if (auto added = add_message_handler(view.get(), &web_view); !added) return added;
  if (auto added = add_ipc_script(loop, view.get()); !added) return added;
  if (const HRESULT navigated = view->NavigateToString(web_view.page.c_str()); FAILED(navigated)) {
    return failure("the page could not be loaded", navigated);
  }
  web_view.controller = controller.release();
  web_view.view = view.release();
  return {};
}

// A new view in `web_view`, numbered anew; the failure when it cannot be
// made.
support::Result<void> make_view(WebView& web_view) {
  ++web_view.number;
  web_view.being_made = true;
  web_view.failure_while_made.reset();
  support::Result<void> made = make_view_steps(web_view);
  web_view.being_made = false;
  return made;
}

// What follows a view that was made: it fills the window, which was shown
// (and may have been given the focus) before the view existed, and hears of a
// process failure that the runtime reported meanwhile.
void view_made(WebView& web_view) {
  const HWND window = web_view.window->handle;
  fill_client_area(web_view.controller, window);
  if (GetFocus() == window) take_window_focus(&web_view);
  if (const auto kind = std::exchange(web_view.failure_while_made, std::nullopt)) {
    PostMessageW(window, WEB_VIEW_PROCESS_FAILED, static_cast<WPARAM>(*kind), web_view.number);
  }
}

// The browser process ended: the runtime has closed the view, which is
// released and made anew on the same window.
void make_view_anew(WebView& web_view) {
  ComRef<ICoreWebView2> old_view;
  *old_view.put() = std::exchange(web_view.view, nullptr);
  ComRef<ICoreWebView2Controller> old_controller;
  *old_controller.put() = std::exchange(web_view.controller, nullptr);
  if (old_controller.get() != nullptr) old_controller->Close();
  old_view.reset();
  old_controller.reset();

  const support::Result<void> made = make_view(web_view);
  if (made) {
    view_made(web_view);
    return;
  }
  // A close meanwhile: the loop ends on its own.
  if (is_closing(web_view.window->loop)) return;
  fail_web_view_build(made.error());
}

}  // namespace

WebContext* create_web_context(const std::string& data_folder) {
  return new WebContext{platform::to_wide(data_folder)};
}

support::Result<WebView*> build_web_view(Window* window, WebContext* context, const std::string& html,
                                         PageMessageHandler on_message) {
  std::wstring page = platform::to_wide(html);
  if (const auto fits = check_page_size(page); !fits) return support::Unexpected(fits.error());

  const auto loaded = load_loader();
  if (!loaded) return support::Unexpected(loaded.error());

  // The window knows its view while it is being made, so that a process
  // failure reported meanwhile is kept for it.
  auto* web_view = new WebView{.window = window,
                               .create = *loaded,
                               .data_folder = context->data_folder,
                               .page = std::move(page),
                               .on_message = std::move(on_message)};
  window->web_view = web_view;
  if (const auto made = make_view(*web_view); !made) {
    // The runtime may still call the handlers made for it: the view stays.
    window->web_view = nullptr;
    return support::Unexpected(made.error());
  }
  view_made(*web_view);
  return web_view;
}

void run_script(WebView* web_view, const std::string& script) {
  // While the view is made anew, the reply is for a page that is gone.
  if (web_view->view == nullptr) return;
  // One handler for every script: the results are not wanted.
  static ICoreWebView2ExecuteScriptCompletedHandler* const drop_result =
      ScriptRun::make(IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; }).release();
  web_view->view->ExecuteScript(platform::to_wide(script).c_str(), drop_result);
}

void follow_window_size(WebView* web_view, WPARAM kind) {
  if (web_view == nullptr || web_view->controller == nullptr) return;
  if (kind == SIZE_MINIMIZED) {
    web_view->controller->put_IsVisible(FALSE);
    return;
  }
  web_view->controller->put_IsVisible(TRUE);
  fill_client_area(web_view->controller, web_view->window->handle);
}

void follow_window_position(WebView* web_view) {
  if (web_view != nullptr && web_view->controller != nullptr) {
    web_view->controller->NotifyParentWindowPositionChanged();
  }
}

void take_window_focus(WebView* web_view) {
  if (web_view != nullptr && web_view->controller != nullptr) {
    web_view->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }
}

void recover_web_view(WebView* web_view, WPARAM kind, LPARAM view_number) {
  if (web_view == nullptr || view_number != web_view->number) return;
  const auto failed = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
  if (failed != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED &&
      failed != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    return;  // the runtime recovers from these by itself
  }
  if (web_view->being_made) {
    // The browser's loss outweighs the page's.
    if (web_view->failure_while_made != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      web_view->failure_while_made = failed;
    }
    return;
  }
  if (failed == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    make_view_anew(*web_view);
    return;
  }
  // The runtime shows its error page in a new render process; the page's
  // script scans again by itself once loaded. Should this fail, the browser
  // itself is going, and its own report follows.
  if (web_view->view != nullptr) web_view->view->NavigateToString(web_view->page.c_str());
}

}  // namespace bq::gui
