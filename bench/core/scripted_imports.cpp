#include "bench/core/scripted_imports.h"

#include "bench/core/sound_library.h"
#include "bench/core/wall_clock.h"

namespace tarnwick::bench {

ScriptedImports::ScriptedImports(const WallClock& clock, SoundLibrary& sounds)
    : clock_(clock),
      sounds_(sounds),
      imports_{
          .context = this,
          .utc_now =
              [](void* context, int64_t* seconds, int64_t* nanoseconds) {
                  const auto now = of(context).clock_.reading();
                  *seconds = now.seconds;
                  *nanoseconds = now.nanoseconds;
                  return true;
              },
          .sound_load =
              [](void* context, uint32_t* handle, uint32_t resource_id, uintptr_t module_handle) {
                  return of(context).sounds_.load(handle, resource_id, module_handle);
              },
          .sound_play = [](void* context, uint32_t handle,
                           int32_t flags) { return of(context).sounds_.play(handle, flags); },
          .sound_set_volume =
              [](void* context, uint32_t handle, int32_t volume) {
                  return of(context).sounds_.set_volume(handle, volume);
              },
          .sound_free = [](void* context,
                           uint32_t* handle) { return of(context).sounds_.free(handle); },
      },
      previous_(register_module_imports(&imports_))
{
}

ScriptedImports::~ScriptedImports()
{
    register_module_imports(previous_);
}

ScriptedImports& ScriptedImports::of(void* context)
{
    return *static_cast<ScriptedImports*>(context);
}

}  // namespace tarnwick::bench
