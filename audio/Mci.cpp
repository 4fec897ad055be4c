#include "audio/Mci.h"

#include "audio/MciCommand.h"
#include "audio/MciDevices.h"

namespace audio {

std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t /*callbackWindow*/) {
  if (returnBuffer && returnLength > 0) returnBuffer[0] = '\0';
  if (!command) return ToCode(MciError::kEmptyCommand);
  try {
    const ParsedMciCommand parsed = ParseMciCommand(command);
    if (parsed.error != MciError::kNone) return ToCode(parsed.error);
    return ToCode(ProcessDevices().Execute(parsed.command));
  } catch (...) {
    // The window ignores results, but it must never see an exception.
    return ToCode(MciError::kInternalError);
  }
}

}  // namespace audio
