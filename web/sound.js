// The web sound library: what the bench's scripted sound library does with a handle,
// played through Web Audio. A handle is loaded from the module's own WAVE resource,
// played at its volume in hundredths of a decibel (-800 is a gain of 10^(-800/2000)),
// and freed. A play of a sound that is still playing lets it play on, as a hardware
// sound buffer does: no restart and no second copy; a play at the very instant it ends
// still counts as during it. Until the page has an audio context (a browser gives one
// only after the user's first gesture) sounds are loaded but not heard; muted, they are
// played silently, so the indicator still shows each.
export class WebSoundLibrary {
  constructor() {
    this.context = null;
    this.handles = new Map();
    this.muted = false;
    this.onPlay = () => {};
  }

  // The audio context to play through; every sound loaded so far is decoded for it.
  attach(context) {
    this.context = context;
    for (const sound of this.handles.values()) this.decode(sound);
  }

  // `bytes`: the module's WAVE resource, or null when it has none.
  load(handle, resourceId, bytes) {
    const sound = { resourceId, bytes, buffer: null, decoding: null, source: null, endsAt: -1 };
    this.handles.set(handle, sound);
    this.decode(sound);
  }

  decode(sound) {
    if (!this.context || !sound.bytes || sound.decoding) {
      return;
    }
    sound.decoding = this.context.decodeAudioData(sound.bytes.slice().buffer).then(
      (buffer) => { sound.buffer = buffer; },
      () => {});
  }

  play(handle, volume) {
    const sound = this.handles.get(handle);
    if (sound) this.onPlay(sound.resourceId);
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
    gain.gain.value = this.muted ? 0 : Math.pow(10, Math.min(volume, 0) / 2000);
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

// The audio context made ahead of the first click: making one starts the browser's audio
// output, which held the main thread for a fifth of a second on the click that started a
// launch. It is made when the page is idle after its start, or at the visitor's first
// interaction of any kind if that comes first; a browser that makes it suspended (no
// gesture yet) has it resumed at the first gesture, which costs next to nothing.
const FIRST_INTERACTIONS = ["pointermove", "pointerdown", "touchstart", "keydown", "focusin", "wheel"];
const GESTURES = ["pointerdown", "pointerup", "touchend", "keydown", "click"];

export function prepareAudio(Audio, sounds, idle = (work) => setTimeout(work, 0)) {
  let context = null;
  const make = () => {
    if (context) return;
    context = new Audio();
    sounds.attach(context);
    for (const kind of FIRST_INTERACTIONS) document.removeEventListener(kind, make, true);
  };
  const resume = () => {
    make();
    if (context.state === "suspended") context.resume().catch(() => {});
    if (context.state === "running") {
      for (const kind of GESTURES) document.removeEventListener(kind, resume, true);
    }
  };
  for (const kind of FIRST_INTERACTIONS) document.addEventListener(kind, make, { capture: true, passive: true });
  for (const kind of GESTURES) document.addEventListener(kind, resume, { capture: true, passive: true });
  idle(make);
  return () => context;
}
