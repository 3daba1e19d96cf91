#pragma once
// Message boxes: a text, a title and a set of buttons, answered by the button pressed.
// The headless implementation never blocks: it writes the text to standard error and to the
// trace hook, and answers with a configurable result, so unattended runs and tests go on.

#include <string>

namespace platform::ui {

enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class MessageResult { kOk, kCancel, kYes, kNo, kRetry };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageResult Show(const std::string& text, const std::string& title,
                             MessageButtons buttons) = 0;
};

class HeadlessMessageBoxes : public MessageBoxes {
 public:
  MessageResult Show(const std::string& text, const std::string& title,
                     MessageButtons buttons) override;

  // The answer for boxes with more than an OK button; a box whose buttons do not offer it is
  // answered with its first button.
  void SetAnswer(MessageResult answer);
  // Whether shown boxes are echoed to standard error (on by default).
  void SetEcho(bool echo);

  int ShownCount() const { return shown_; }
  const std::string& LastText() const { return last_text_; }
  const std::string& LastTitle() const { return last_title_; }
  // Back to the state at start-up.
  void Reset();

 private:
  MessageResult answer_ = MessageResult::kOk;
  bool echo_ = true;
  int shown_ = 0;
  std::string last_text_;
  std::string last_title_;
};

// Receives every headless box as one line of text; the game points it at its trace log.
using TraceHook = void (*)(const std::string& line);
void SetTraceHook(TraceHook hook);

// The implementation in use; the headless one until a windowed one is installed.
MessageBoxes& CurrentMessageBoxes();
// Installs an implementation (null goes back to the headless one). The caller keeps ownership.
void SetMessageBoxes(MessageBoxes* boxes);
// The process-wide headless implementation (tests inspect and configure it).
HeadlessMessageBoxes& Headless();

MessageResult ShowMessageBox(const std::string& text, const std::string& title,
                             MessageButtons buttons = MessageButtons::kOk);

}  // namespace platform::ui
