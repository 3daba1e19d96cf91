/*
 * Sends each message box through a replaceable hook, which by default leads to one process-wide
 * headless object. That object records the text and title, picks an answer the buttons allow, and
 * reports the box as a line of text. SetMessageBoxHooks swaps the whole set of hooks at once.
 */
#include "platform/ui/message_box.h"

#include <cstdio>
#include <mutex>

namespace platform::ui {
namespace {

// Guards the headless state from outside the class: a mutex member would rule out the assignment
// in ResetForTests.
std::mutex g_lock;
HeadlessMessageBoxes g_headless;
MessageBoxHooks g_hooks;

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
  // Reached only by a value outside the enum, which then offers no answer.
  return false;
}

MessageResult FirstButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoCancel:
      return MessageResult::kYes;
    case MessageButtons::kRetryCancel:
      return MessageResult::kRetry;
    // Covers kOk and kOkCancel, which both begin with the OK button.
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
    // With the start-up answer kOk, a yes/no box is answered kYes and a retry/cancel box kRetry.
    answer = Offers(buttons, answer_) ? answer_ : FirstButton(buttons);
    echo = echo_;
  }
  // From here on the lock is free, so the trace hook may itself call SetAnswer or show a box
  // without blocking on it.
  std::string line = "[message box] " + title + ": " + text + "\n";
  if (echo) std::fputs(line.c_str(), stderr);
  g_hooks.trace(line);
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

void SetMessageBoxHooks(const MessageBoxHooks& hooks) {
  g_hooks = hooks;
}

const MessageBoxHooks& GetMessageBoxHooks() {
  return g_hooks;
}

HeadlessMessageBoxes& Headless() {
  return g_headless;
}

MessageResult ShowHeadlessMessageBox(const std::string& text, const std::string& title,
                                     MessageButtons buttons) {
  return g_headless.Show(text, title, buttons);
}

MessageResult ShowMessageBox(const std::string& text, const std::string& title,
                             MessageButtons buttons) {
  return g_hooks.show(text, title, buttons);
}

namespace message_box {
void ResetForTests() {
  SetMessageBoxHooks(MessageBoxHooks{});
  std::lock_guard<std::mutex> hold(g_lock);
  // The new object also sets the shown count to zero and turns the echo back on.
  g_headless = HeadlessMessageBoxes();
}
}  // namespace message_box

}  // namespace platform::ui
