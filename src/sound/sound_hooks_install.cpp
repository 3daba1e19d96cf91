#include "sound/sound_hooks_install.h"

#include "ai/decisions/decisions.h"
#include "sound/radio_chatter.h"

namespace sound_hooks {

RadioMessage MessageOfCall(const RadioCall& call) {
  const ULong scriptWord = static_cast<ULong>(call.script);
  const ULong kind = static_cast<ULong>(call.kind);
  RadioMessage message =
      call.caller == nullptr && call.voice != 0
          ? RadioMessage(scriptWord, kind, call.voice, call.target, call.callee)
          : RadioMessage(scriptWord, kind, call.caller, call.target, call.callee);
  if (call.caller != nullptr && call.voice != 0) message.SetVoice(call.voice);
  if (call.decision != 0) message.SetDecision(ai::DecisionAt(call.decision));
  if (call.answer) message.SetPriority(4);
  return message;
}

void Install(SoundHooks& hooks) {
  hooks.queueRadioMessage = [](const RadioCall& call) {
    _Radio.QueueRadioMessage(MessageOfCall(call));
  };
  hooks.cancelRadioMessages = [](item* target, SLong kind) {
    _Radio.queue.CancelRadioMessages(static_cast<ULong>(kind), target);
  };
  hooks.radioQueueInit = [](AirStruc* ghost, AirStruc* player) {
    _Radio.queue.ResetRadioQueue(ghost, player);
  };
}

}  // namespace sound_hooks
