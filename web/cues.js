// What the page itself sounds, made with Web Audio rather than played from the module's
// resources: a failure (a break's bang; the winch's note falling, fast for a loss of
// power and slowly for a fade) and the buffet of the stall warning while it lasts. Each
// cue is noted in `played` (the page's tests read it) whether or not the browser has
// given the page an audio context yet, as the module's sounds are.

const NOTE_HZ = 180;       // the winch's note under load
const NOTE_FLOOR_HZ = 45;  // where it falls to

export class Cues {
  constructor(played) {
    this.played = played;
    this.context = null;
    this.muted = false;
    this.buffet = null;
  }

  attach(context) {
    this.context = context;
  }

  // A cue by name: "break", "powerLoss", "powerFade".
  play(name) {
    this.played.push(name);
    if (!this.context || this.muted) return;
    if (name === "break") this.bang();
    else this.fall(name === "powerFade" ? 8 : 2.5);
  }

  // The buffet: on while `on` is true.
  shake(on) {
    if (on === (this.buffet !== null)) return;
    if (!on) {
      if (this.buffet && this.buffet.stop) this.buffet.stop();
      this.buffet = null;
      return;
    }
    this.played.push("buffet");
    this.buffet = {};
    if (!this.context || this.muted) return;
    // A low rumble: noise through a low pass, its loudness shaken 14 times a second.
    const c = this.context;
    const source = this.noise(2);
    source.loop = true;
    const filter = c.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.value = 120;
    const gain = c.createGain();
    gain.gain.value = 0.5;
    const shaker = c.createOscillator();
    shaker.frequency.value = 14;
    const depth = c.createGain();
    depth.gain.value = 0.45;
    shaker.connect(depth).connect(gain.gain);
    source.connect(filter).connect(gain).connect(c.destination);
    source.start();
    shaker.start();
    this.buffet.stop = () => {
      source.stop();
      shaker.stop();
    };
  }

  noise(seconds) {
    const c = this.context;
    const buffer = c.createBuffer(1, Math.round(c.sampleRate * seconds), c.sampleRate);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
    const source = c.createBufferSource();
    source.buffer = buffer;
    return source;
  }

  // A break: a sharp crack over a dull thump, gone in half a second.
  bang() {
    const c = this.context;
    const now = c.currentTime;
    const crack = this.noise(0.5);
    const crackGain = c.createGain();
    crackGain.gain.setValueAtTime(0.9, now);
    crackGain.gain.exponentialRampToValueAtTime(0.001, now + 0.35);
    crack.connect(crackGain).connect(c.destination);
    crack.start(now);
    const thump = c.createOscillator();
    thump.frequency.setValueAtTime(90, now);
    thump.frequency.exponentialRampToValueAtTime(35, now + 0.3);
    const thumpGain = c.createGain();
    thumpGain.gain.setValueAtTime(0.8, now);
    thumpGain.gain.exponentialRampToValueAtTime(0.001, now + 0.4);
    thump.connect(thumpGain).connect(c.destination);
    thump.start(now);
    thump.stop(now + 0.5);
  }

  // The winch's note falling over `seconds`, as its engine dies or its pull fades.
  fall(seconds) {
    const c = this.context;
    const now = c.currentTime;
    const note = c.createOscillator();
    note.type = "sawtooth";
    note.frequency.setValueAtTime(NOTE_HZ, now);
    note.frequency.exponentialRampToValueAtTime(NOTE_FLOOR_HZ, now + seconds);
    const filter = c.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.value = 600;
    const gain = c.createGain();
    gain.gain.setValueAtTime(0.25, now);
    gain.gain.linearRampToValueAtTime(0.0, now + seconds);
    note.connect(filter).connect(gain).connect(c.destination);
    note.start(now);
    note.stop(now + seconds);
  }
}
