"use strict";
// The web sound library: what the bench's scripted sound library does with a handle,
// played through Web Audio. A handle is loaded from the module's own WAVE resource,
// played at its volume in hundredths of a decibel (-800 is a gain of 10^(-800/2000)),
// and freed. A play of a sound that is still playing lets it play on, as a hardware
// sound buffer does: no restart and no second copy; a play at the very instant it ends
// still counts as during it.
class WebSoundLibrary {
  // readResource(id) gives the module's sound resource as bytes (a copy), or null.
  constructor(context, readResource) {
    this.context = context;
    this.readResource = readResource;
    this.handles = new Map();
  }

  load(handle, resourceId) {
    const sound = { resourceId, buffer: null, decoding: null, source: null, endsAt: -1 };
    this.handles.set(handle, sound);
    const bytes = this.readResource(resourceId);
    if (!this.context || !bytes) {
      return;
    }
    sound.decoding = this.context.decodeAudioData(bytes.buffer).then(
      (buffer) => { sound.buffer = buffer; },
      () => { sound.decoding = null; });
  }

  play(handle, volume) {
    const sound = this.handles.get(handle);
    if (!sound || !this.context) {
      return;
    }
    if (sound.source && this.context.currentTime <= sound.endsAt) {
      return;
    }
    if (sound.buffer) {
      this.start(sound, volume);
    } else if (sound.decoding) {
      sound.decoding.then(() => { if (sound.buffer && this.handles.get(handle) === sound) this.start(sound, volume); });
    }
  }

  start(sound, volume) {
    const source = this.context.createBufferSource();
    source.buffer = sound.buffer;
    const gain = this.context.createGain();
    gain.gain.value = Math.pow(10, Math.min(volume, 0) / 2000);
    source.connect(gain).connect(this.context.destination);
    source.start();
    sound.source = source;
    sound.endsAt = this.context.currentTime + sound.buffer.duration;
  }

  free(handle) {
    const sound = this.handles.get(handle);
    if (sound && sound.source) {
      sound.source.stop();
    }
    this.handles.delete(handle);
  }
}
