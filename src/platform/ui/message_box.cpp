#include "platform/ui/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::ui {
namespace {

std::mutex g_lock;
HeadlessMessageBoxes g_headless;
MessageBoxes* g_current = nullptr;
std::atomic<TraceHook> g_trace{nullptr};

bool Offers(MessageButtons buttons, MessageResult answer) {
  switch (buttons) {
    case MessageButtons::kOk:
      return answer == MessageResult::kOk;
    case MessageButtons::kOkCancel:
      return answer == MessageResult::kOk || answer == MessageResult::kCancel;
    case MessageButtons::kYesNo:
      return answer == MessageResult::kYes || answer == MessageResult::kNo;
    case MessageButtons::kYesNoCancel:
      return answer == MessageResult::kYes || answer == MessageResult::kNo ||
             answer == MessageResult::kCancel;
    case MessageButtons::kRetryCancel:
      return answer == MessageResult::kRetry || answer == MessageResult::kCancel;
  }
  return false;
}

MessageResult FirstButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoCancel:
      return MessageResult::kYes;
    case MessageButtons::kRetryCancel:
      return MessageResult::kRetry;
    default:
      return MessageResult::kOk;
  }
}

}  // namespace

MessageResult HeadlessMessageBoxes::Show(const std::string& text, const std::string& title,
                                         MessageButtons buttons) {
  MessageResult answer;
  bool echo;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++shown_;
    last_text_ = text;
    last_title_ = title;
    answer = Offers(buttons, answer_) ? answer_ : FirstButton(buttons);
    echo = echo_;
  }
  std::string line = "[message box] " + title + ": " + text + "\n";
  if (echo) std::fputs(line.c_str(), stderr);
  if (TraceHook hook = g_trace.load()) hook(line);
  return answer;
}

void HeadlessMessageBoxes::SetAnswer(MessageResult answer) {
  std::lock_guard<std::mutex> hold(g_lock);
  answer_ = answer;
}

void HeadlessMessageBoxes::SetEcho(bool echo) {
  std::lock_guard<std::mutex> hold(g_lock);
  echo_ = echo;
}

void HeadlessMessageBoxes::Reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  answer_ = MessageResult::kOk;
  echo_ = true;
  shown_ = 0;
  last_text_.clear();
  last_title_.clear();
}

void SetTraceHook(TraceHook hook) {
  g_trace.store(hook);
}

MessageBoxes& CurrentMessageBoxes() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_current != nullptr ? *g_current : g_headless;
}

void SetMessageBoxes(MessageBoxes* boxes) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_current = boxes;
}

HeadlessMessageBoxes& Headless() {
  return g_headless;
}

MessageResult ShowMessageBox(const std::string& text, const std::string& title,
                             MessageButtons buttons) {
  return CurrentMessageBoxes().Show(text, title, buttons);
}

}  // namespace platform::ui
