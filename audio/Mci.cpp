#include "audio/Mci.h"

#include "audio/MciCommand.h"
#include "audio/MciDevices.h"

namespace audio {

std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t /*callbackWindow*/) {
  if (returnBuffer && returnLength > 0) returnBuffer[0] = '\0';
  if (!command) return toCode(MciError::EmptyCommand);
  try {
    const ParsedMciCommand parsed = parseMciCommand(command);
    if (parsed.error != MciError::None) return toCode(parsed.error);
    return toCode(processDevices().execute(parsed.command));
  } catch (...) {
    // The window ignores results, but it must never see an exception.
    return toCode(MciError::InternalError);
  }
}

}  // namespace audio
