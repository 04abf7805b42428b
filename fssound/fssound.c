// FSSound.dll: the sound library the module imports by export number (platform/fssound.def).
// It loads a sound from a module's "SOUND" resources, plays it once through DirectSound, sets
// its volume and frees it. A host may share one copy among many gauges, so every call checks
// what it is given and answers a failure with 0 rather than touching what it cannot trust.
//
// No C run-time: the library imports KERNEL32 and USER32 only, and reaches DirectSound at run
// time, so that a machine without a sound device still loads every gauge that imports it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// After windows.h, each on what the one before declares.
#include <mmsystem.h>

#include <dsound.h>

#include "platform/sound_library.h"

// A handle names a slot and the slot's generation: a handle kept after its free, or a value
// that was never a handle, finds no sound. 0 is never a handle.
#define SLOTS 64
#define SLOT_BITS 8
#define SLOT_MASK ((1u << SLOT_BITS) - 1u)

typedef struct {
    uint32_t generation;  // 0: the slot is free
    WAVEFORMATEX format;
    const BYTE* samples;         // inside the module's resource, mapped while the module is loaded
    DWORD bytes;                 // whole frames only
    LONG volume;                 // hundredths of a decibel, DSBVOLUME_MIN to DSBVOLUME_MAX
    IDirectSoundBuffer* buffer;  // made at the first play
} Sound;

typedef HRESULT(WINAPI* DirectSoundCreateFunction)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

static Sound sounds[SLOTS];
static uint32_t last_generation;
static HMODULE dsound_library;
static IDirectSound* device;

static uint32_t read_le32(const BYTE* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

static uint16_t read_le16(const BYTE* at)
{
    return (uint16_t)(at[0] | at[1] << 8);
}

static int same_tag(const BYTE* at, const char* tag)
{
    return at[0] == (BYTE)tag[0] && at[1] == (BYTE)tag[1] && at[2] == (BYTE)tag[2] &&
           at[3] == (BYTE)tag[3];
}

static Sound* sound_of(SOUND_HANDLE handle)
{
    uint32_t slot = (handle & SLOT_MASK);
    if (slot == 0 || slot > SLOTS) {
        return NULL;
    }
    Sound* sound = &sounds[slot - 1];
    if (sound->generation == 0 || sound->generation != handle >> SLOT_BITS) {
        return NULL;
    }
    return sound;
}

// Reads a RIFF WAVE file of uncompressed PCM, its "fmt " and "data" chunks wherever they stand
// in the chunk list. Returns 1 and fills `sound`'s format and samples, or 0.
static int read_wave(const BYTE* file, DWORD size, Sound* sound)
{
    if (size < 12 || !same_tag(file, "RIFF") || !same_tag(file + 8, "WAVE")) {
        return 0;
    }
    // A RIFF size past the resource's end is trusted only as far as the resource goes.
    DWORD end = read_le32(file + 4);
    end = end > size - 8 ? size : end + 8;
    const BYTE* format = NULL;
    DWORD format_size = 0;
    const BYTE* data = NULL;
    DWORD data_size = 0;
    DWORD at = 12;
    while (end - at >= 8) {
        DWORD chunk_size = read_le32(file + at + 4);
        DWORD room = end - at - 8;
        if (chunk_size > room) {
            // A chunk cut off by the file's end: its samples would be read past it.
            if (same_tag(file + at, "data") || same_tag(file + at, "fmt ")) {
                return 0;
            }
            break;
        }
        if (format == NULL && same_tag(file + at, "fmt ")) {
            format = file + at + 8;
            format_size = chunk_size;
        } else if (data == NULL && same_tag(file + at, "data")) {
            data = file + at + 8;
            data_size = chunk_size;
        }
        // Chunks start at even offsets: an odd-sized one is followed by a pad byte.
        DWORD step = chunk_size + (chunk_size & 1u);
        if (step >= room) {
            break;
        }
        at += 8 + step;
    }
    if (format == NULL || format_size < 16 || data == NULL) {
        return 0;
    }
    WORD tag = read_le16(format);
    WORD channels = read_le16(format + 2);
    DWORD rate = read_le32(format + 4);
    WORD block = read_le16(format + 12);
    WORD bits = read_le16(format + 14);
    if (tag != WAVE_FORMAT_PCM || channels < 1 || channels > 2 || (bits != 8 && bits != 16) ||
        rate < DSBFREQUENCY_MIN || rate > 100000 || block != channels * bits / 8) {
        return 0;
    }
    DWORD bytes = data_size - data_size % block;
    if (bytes < DSBSIZE_MIN) {
        return 0;
    }
    sound->format.wFormatTag = WAVE_FORMAT_PCM;
    sound->format.nChannels = channels;
    sound->format.nSamplesPerSec = rate;
    sound->format.nBlockAlign = block;
    sound->format.nAvgBytesPerSec = rate * block;
    sound->format.wBitsPerSample = bits;
    sound->format.cbSize = 0;
    sound->samples = data;
    sound->bytes = bytes;
    return 1;
}

// Whether `module_handle` is a module mapped in this process (loaded as a program or as data,
// whose handle carries flags in its low bits), so that the resource search reads only memory
// that is there.
static int is_module(uintptr_t module_handle)
{
    const BYTE* base = (const BYTE*)(module_handle & ~(uintptr_t)3);
    MEMORY_BASIC_INFORMATION region;
    if (base == NULL || VirtualQuery(base, &region, sizeof region) != sizeof region) {
        return 0;
    }
    if (region.State != MEM_COMMIT || (region.Type != MEM_IMAGE && region.Type != MEM_MAPPED) ||
        (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0 || region.RegionSize < 0x40) {
        return 0;
    }
    if (base[0] != 'M' || base[1] != 'Z') {
        return 0;
    }
    DWORD header = read_le32(base + 0x3c);
    return header <= region.RegionSize - 4 && same_tag(base + header, "PE\0\0");
}

static void release_buffer(Sound* sound)
{
    if (sound->buffer != NULL) {
        IDirectSoundBuffer_Stop(sound->buffer);
        IDirectSoundBuffer_Release(sound->buffer);
        sound->buffer = NULL;
    }
}

// The device goes when no sound holds a buffer of it, so that a host with no sound playing
// keeps no sound device open.
static void release_device_if_unused(void)
{
    if (device == NULL) {
        return;
    }
    for (int slot = 0; slot < SLOTS; ++slot) {
        if (sounds[slot].buffer != NULL) {
            return;
        }
    }
    IDirectSound_Release(device);
    device = NULL;
}

static int open_device(void)
{
    if (device != NULL) {
        return 1;
    }
    if (dsound_library == NULL) {
        dsound_library = LoadLibraryA("dsound.dll");
        if (dsound_library == NULL) {
            return 0;
        }
    }
    DirectSoundCreateFunction create = (DirectSoundCreateFunction)(void (*)(void))GetProcAddress(
        dsound_library, "DirectSoundCreate");
    IDirectSound* opened = NULL;
    if (create == NULL || FAILED(create(NULL, &opened, NULL)) || opened == NULL) {
        return 0;
    }
    // The desktop outlives every window of the host; with global focus the sounds play
    // whichever window is in front.
    if (FAILED(IDirectSound_SetCooperativeLevel(opened, GetDesktopWindow(), DSSCL_NORMAL))) {
        IDirectSound_Release(opened);
        return 0;
    }
    device = opened;
    return 1;
}

static int fill_buffer(Sound* sound)
{
    void* first = NULL;
    void* second = NULL;
    DWORD first_bytes = 0;
    DWORD second_bytes = 0;
    if (FAILED(IDirectSoundBuffer_Lock(sound->buffer, 0, sound->bytes, &first, &first_bytes,
                                       &second, &second_bytes, DSBLOCK_ENTIREBUFFER))) {
        return 0;
    }
    BYTE* to = first;
    for (DWORD i = 0; i < first_bytes && i < sound->bytes; ++i) {
        to[i] = sound->samples[i];
    }
    IDirectSoundBuffer_Unlock(sound->buffer, first, first_bytes, second, second_bytes);
    return 1;
}

static int make_buffer(Sound* sound)
{
    if (sound->buffer != NULL) {
        return 1;
    }
    DSBUFFERDESC description;
    BYTE* clear = (BYTE*)&description;
    for (size_t i = 0; i < sizeof description; ++i) {
        clear[i] = 0;
    }
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    description.dwBufferBytes = sound->bytes;
    description.lpwfxFormat = &sound->format;
    if (FAILED(IDirectSound_CreateSoundBuffer(device, &description, &sound->buffer, NULL))) {
        sound->buffer = NULL;
        return 0;
    }
    if (!fill_buffer(sound)) {
        release_buffer(sound);
        return 0;
    }
    return 1;
}

static void free_slot(Sound* sound)
{
    release_buffer(sound);
    sound->generation = 0;
    sound->samples = NULL;
    sound->bytes = 0;
    release_device_if_unused();
}

// 9: loads the sound `resource_id` of the module behind `module_handle` and writes its handle.
// Whatever the handle held before is freed first; on a failure it holds 0.
int32_t FSAPI sound_library_load(SOUND_HANDLE* handle, uint32_t resource_id,
                                 uintptr_t module_handle)
{
    if (handle == NULL) {
        return 0;
    }
    Sound* previous = sound_of(*handle);
    if (previous != NULL) {
        free_slot(previous);
    }
    *handle = 0;
    if (resource_id == 0 || resource_id > 0xffff || !is_module(module_handle)) {
        return 0;
    }
    HMODULE module = (HMODULE)module_handle;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource_id), "SOUND");
    HGLOBAL resource = found != NULL ? LoadResource(module, found) : NULL;
    const BYTE* file = resource != NULL ? (const BYTE*)LockResource(resource) : NULL;
    DWORD size = found != NULL ? SizeofResource(module, found) : 0;
    if (file == NULL || size == 0) {
        return 0;
    }
    int slot = 0;
    while (slot < SLOTS && sounds[slot].generation != 0) {
        ++slot;
    }
    if (slot == SLOTS) {
        return 0;
    }
    Sound loaded = {0};
    if (!read_wave(file, size, &loaded)) {
        return 0;
    }
    // Generations run through 24 bits and skip 0, which marks a free slot.
    last_generation = (last_generation + 1) & (0xffffffffu >> SLOT_BITS);
    if (last_generation == 0) {
        last_generation = 1;
    }
    loaded.generation = last_generation;
    loaded.volume = DSBVOLUME_MAX;
    sounds[slot] = loaded;
    *handle = last_generation << SLOT_BITS | (uint32_t)(slot + 1);
    return 1;
}

// 7: plays the sound once from its start; it ends by itself. A sound still playing goes on
// playing: the request is met. Returns 0 when the sound does not sound (no such sound, no
// device, a buffer that cannot be made or played). `flags` asks for nothing else.
int32_t FSAPI sound_library_play(SOUND_HANDLE handle, int32_t flags)
{
    (void)flags;
    Sound* sound = sound_of(handle);
    if (sound == NULL || !open_device() || !make_buffer(sound)) {
        if (sound != NULL) {
            release_device_if_unused();
        }
        return 0;
    }
    IDirectSoundBuffer_SetVolume(sound->buffer, sound->volume);
    DWORD status = 0;
    if (SUCCEEDED(IDirectSoundBuffer_GetStatus(sound->buffer, &status)) &&
        (status & DSBSTATUS_PLAYING) != 0) {
        return 1;
    }
    IDirectSoundBuffer_SetCurrentPosition(sound->buffer, 0);
    HRESULT played = IDirectSoundBuffer_Play(sound->buffer, 0, 0, 0);
    if (played == DSERR_BUFFERLOST) {
        // The device was taken from us and given back: the samples are to be written again.
        if (SUCCEEDED(IDirectSoundBuffer_Restore(sound->buffer)) && fill_buffer(sound)) {
            played = IDirectSoundBuffer_Play(sound->buffer, 0, 0, 0);
        }
    }
    if (FAILED(played)) {
        release_buffer(sound);
        release_device_if_unused();
        return 0;
    }
    return 1;
}

// 12: the volume of this sound's plays from now on, in hundredths of a decibel: 0 plays the
// recording at its own level, -800 8 dB below; beyond -10000 to 0 it is held at the nearer
// end. Returns 1, or 0 for no such sound.
int32_t FSAPI sound_library_set_volume(SOUND_HANDLE handle, int32_t volume)
{
    Sound* sound = sound_of(handle);
    if (sound == NULL) {
        return 0;
    }
    sound->volume = volume < DSBVOLUME_MIN   ? DSBVOLUME_MIN
                    : volume > DSBVOLUME_MAX ? DSBVOLUME_MAX
                                             : (LONG)volume;
    if (sound->buffer != NULL) {
        IDirectSoundBuffer_SetVolume(sound->buffer, sound->volume);
    }
    return 1;
}

// 14: stops and frees the sound and sets its handle to 0. A handle already freed, or 0,
// frees nothing. Returns 1 when a sound was freed.
int32_t FSAPI sound_library_free(SOUND_HANDLE* handle)
{
    if (handle == NULL) {
        return 0;
    }
    Sound* sound = sound_of(*handle);
    *handle = 0;
    if (sound == NULL) {
        return 0;
    }
    free_slot(sound);
    return 1;
}

// The library's whole start-up: it has nothing to set up, and nothing it may safely release
// while the system's loader holds its lock (the device is released with the last sound).
BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
