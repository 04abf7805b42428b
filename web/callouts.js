// What a pilot would hear in the cockpit, said to a screen reader through two live
// regions: the lamp's changes, the release height when the visitor sets it, a launch
// failure and the release at once (the urgent region), and the height and airspeed on
// request or, while a launch flies, every 3 s. The same words go to `log` ({text, at},
// `at` the page's clock), the list the page's tests read.

const CALLOUT_MS = 3000;
// The setup's arrows repeat while held: the height is said once they rest.
const SETTLE_MS = 300;

export class Callouts {
  // `polite` and `urgent`: the live regions; `heights` writes a height in the page's
  // unit; `lampStates` the lamp's numbers ({off, yellow, red, green}).
  constructor(polite, urgent, heights, lampStates, log) {
    this.polite = polite;
    this.urgent = urgent;
    this.heights = heights;
    this.lampStates = lampStates;
    this.log = log;
    this.every = true;
    this.lamp = null;
    this.setM = NaN;
    this.setDue = null;
    this.nextCallout = 0;
  }

  say(text, urgent = false) {
    const region = urgent ? this.urgent : this.polite;
    // The same words twice in a row are read again only if the region changes.
    region.textContent = region.textContent === text ? `${text}\u00a0` : text;
    this.log.push({ text, at: performance.now() });
    if (this.log.length > 200) this.log.splice(0, 100);
  }

  // A new panel: nothing said yet of it.
  reset() {
    this.lamp = null;
    this.setM = NaN;
    this.setDue = null;
    this.nextCallout = 0;
  }

  // `f`: the frame's figures; `flying`: a launch is on and the glider not at rest;
  // `wall` the page's clock in ms.
  frame(f, flying, wall) {
    this.followLamp(f.lamp);
    this.followSetHeight(f.setHeight, wall);
    if (flying && this.every && wall >= this.nextCallout) {
      if (this.nextCallout > 0) this.heightAndSpeed(f);
      this.nextCallout = wall + CALLOUT_MS;
    } else if (!flying) {
      this.nextCallout = 0;
    }
  }

  // The lamp's steady colours; the dark half of the warning blink is not a change.
  followLamp(lamp) {
    const s = this.lampStates;
    if (!Number.isFinite(lamp) || lamp === s.off || lamp === this.lamp) return;
    const first = this.lamp === null;
    this.lamp = lamp;
    if (first) return;
    const words = {
      [s.yellow]: "Lamp yellow: the winch is pulling.",
      [s.red]: "Lamp red: release.",
      [s.green]: "Lamp green: ready to launch.",
    }[lamp];
    if (words) this.say(words);
  }

  followSetHeight(m, wall) {
    if (!Number.isFinite(m)) return;
    if (!Number.isFinite(this.setM)) {
      this.setM = m;
      return;
    }
    if (m !== this.setM) {
      this.setM = m;
      this.setDue = wall + SETTLE_MS;
    }
    if (this.setDue !== null && wall >= this.setDue) {
      this.setDue = null;
      this.say(`Release height ${this.heights.text(m)}.`);
    }
  }

  heightAndSpeed(f) {
    if (!Number.isFinite(f.height)) return;
    const speed = Number.isFinite(f.speed) ? `, airspeed ${Math.round(f.speed)} km/h` : "";
    this.say(`Height ${this.heights.text(Math.max(0, f.height))}${speed}.`);
  }

  failure(lead, firstStep) {
    this.say(`${lead} ${firstStep}`, true);
  }

  // The cable let go: in the air a release, on the ground an abort.
  released(heightM) {
    this.say(heightM >= 1 ? `Released at ${this.heights.text(heightM)}.` : "Aborted on the ground: the cable is off.",
             true);
  }
}
