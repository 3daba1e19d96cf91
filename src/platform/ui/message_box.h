#pragma once
// Message boxes: a text, a title and a set of buttons, answered by the button pressed.
// The headless implementation never blocks: it writes the text to standard error and to the
// trace hook, and answers with a configurable result, so unattended runs and tests go on. A
// windowed implementation replaces it through the hooks.

#include <string>

namespace platform::ui {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class MessageResult { kOk, kCancel, kYes, kNo, kRetry };

class HeadlessMessageBoxes {
 public:
  MessageResult Show(const std::string& text, const std::string& title, MessageButtons buttons);

  // The answer for boxes with more than an OK button; a box whose buttons do not offer it is
  // answered with its first button.
  void SetAnswer(MessageResult answer);
  // Whether shown boxes are echoed to standard error (on by default).
  void SetEcho(bool echo);

  int ShownCount() const { return shown_; }
  const std::string& LastText() const { return last_text_; }
  const std::string& LastTitle() const { return last_title_; }

 private:
  MessageResult answer_ = MessageResult::kOk;
  bool echo_ = true;
  int shown_ = 0;
  std::string last_text_;
  std::string last_title_;
};

// The process-wide headless implementation (tests inspect and configure it).
HeadlessMessageBoxes& Headless();
// Shows a box through the headless implementation.
MessageResult ShowHeadlessMessageBox(const std::string& text, const std::string& title,
                                     MessageButtons buttons);

// What the game above the platform puts behind the boxes; every default is safe unattended.
struct MessageBoxHooks {
  // Shows a box and answers it: the headless boxes until a windowed implementation is installed.
  MessageResult (*show)(const std::string& text, const std::string& title,
                        MessageButtons buttons) = &ShowHeadlessMessageBox;
  // Receives every headless box as one line of text; the game points it at its trace log.
  void (*trace)(const std::string& line) = [](const std::string&) {};
};
void SetMessageBoxHooks(const MessageBoxHooks& hooks);
const MessageBoxHooks& GetMessageBoxHooks();

MessageResult ShowMessageBox(const std::string& text, const std::string& title,
                             MessageButtons buttons = MessageButtons::kOk);

namespace message_box {
// The default hooks and the headless boxes as at start-up (tests).
void ResetForTests();
}  // namespace message_box

}  // namespace platform::ui
