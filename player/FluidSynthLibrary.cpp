#include "player/FluidSynthLibrary.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <glib.h>

#include <mutex>

namespace player {
namespace {

void SilentAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void SilentGlibHandler(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libpulse's log (in its private common library), which it writes to stderr when it
// cannot reach a sound server, open a file or map its memory: set to go nowhere. The
// target is made from its name, so the library's own idea of the kinds of targets holds.
void SilencePulseAudio(void* handle) {
  using Parse = void* (*)(const char*);
  using Set = int (*)(void*);
  using Free = void (*)(void*);
  const auto parse = reinterpret_cast<Parse>(dlsym(handle, "pa_log_parse_target"));
  const auto set = reinterpret_cast<Set>(dlsym(handle, "pa_log_set_target"));
  const auto release = reinterpret_cast<Free>(dlsym(handle, "pa_log_target_free"));
  if (parse == nullptr || set == nullptr || release == nullptr) return;
  if (void* nowhere = parse("null")) {
    set(nowhere);
    release(nowhere);
  }
}

// Nothing from the audio libraries may reach the console: FluidSynth reports through
// its log hooks, libasound through its own error handler, libpulse through its log, and
// the instrument library FluidSynth tries on files that are not SoundFonts through GLib's
// log without a domain (it complains about a broken or truncated SoundFont that way).
// libasound, libpulse and GLib are FluidSynth's own dependencies, found through its
// handle; a build without them just has nothing to silence there.
void SilenceAudioLibraries(void* handle, const FluidSynthLibrary& library) {
  for (int level = 0; level < LAST_LOG_LEVEL; ++level)
    library.fluid_set_log_function(level, nullptr, nullptr);
  if (auto set = reinterpret_cast<decltype(&::snd_lib_error_set_handler)>(
          dlsym(handle, "snd_lib_error_set_handler"))) {
    set(&SilentAlsaHandler);
  }
  if (auto set = reinterpret_cast<decltype(&::g_log_set_handler)>(dlsym(handle, "g_log_set_handler"))) {
    set(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        &SilentGlibHandler, nullptr);
  }
  SilencePulseAudio(handle);
}

const FluidSynthLibrary* Load() {
  // By its exact name (the one a linked program would record), from the system's
  // library path only.
  void* handle = dlopen(VARLO_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static FluidSynthLibrary library;
  bool complete = true;
#define VARLO_FLUIDSYNTH_RESOLVE(name)                                           \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
  complete &= library.name != nullptr;
  VARLO_FLUIDSYNTH_FUNCTIONS(VARLO_FLUIDSYNTH_RESOLVE)
#undef VARLO_FLUIDSYNTH_RESOLVE
  if (!complete) return nullptr;  // the library stays loaded; it is never used
  SilenceAudioLibraries(handle, library);
  return &library;
}

// Takes the message of this thread's last failed dlopen or dlsym. The C library keeps that
// message (a block on the heap) with the thread until it is asked for twice, a later call
// succeeds, or the thread ends; a process that exits while the thread is ending would leave
// it behind unfreed.
void ForgetLookupFailures() {
  while (dlerror() != nullptr) {
  }
}

}  // namespace

const FluidSynthLibrary* LoadFluidSynth() {
  static std::once_flag once;
  static const FluidSynthLibrary* loaded = nullptr;
  std::call_once(once, [] {
    loaded = Load();
    ForgetLookupFailures();
  });
  return loaded;
}

}  // namespace player
