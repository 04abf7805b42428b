// What happened in each launch: followed frame by frame from the host's figures and key
// events, said in #debrief once the glider is off the cable (or the launch ended on the
// ground), and kept with the visit's other launches in a small table that can be saved
// as CSV.
import { prepareTimeOfDay, timeOfDay } from "./upkeep.js";

const AFTER_RELEASE_MS = 4000;  // the glider still zooms up a little after the release
const BLINK_WINDOW_MS = 800;    // the warning blink turns the lamp off and on faster
const KEPT = 10;

const COLUMNS = [
  ["when", "started", (l) => timeOfDay(l.started)],
  ["setM", "set (m)", (l) => fixed(l.setM, 0)],
  ["releaseM", "release (m)", (l) => fixed(l.releaseM, 0)],
  ["topM", "top (m)", (l) => fixed(l.topM, 0)],
  ["toReleaseS", "to release (s)", (l) => fixed(l.toReleaseS, 1)],
  ["minKmh", "lowest climb speed (km/h)", (l) => fixed(l.minKmh, 0)],
  ["maxKmh", "highest climb speed (km/h)", (l) => fixed(l.maxKmh, 0)],
  ["blinkS", "warning blink (s)", (l) => fixed(l.blinkS, 1)],
  ["failure", "failure", (l) => l.failure || "none"],
  ["responseS", "response (s)", (l) => fixed(l.responseS, 1)],
  ["flownBy", "flown by", (l) => l.flownBy],
];

function fixed(value, digits) {
  return Number.isFinite(value) ? value.toFixed(digits) : "";
}

export class Debrief {
  constructor(box, table, save, constants) {
    this.box = box;
    this.table = table;
    this.save = save;
    this.constants = constants;
    this.launch = null;
    this.launches = [];
    save.addEventListener("click", () => this.download());
    prepareTimeOfDay();
  }

  // One frame: `f` the figures, `events` the key events since the last frame, `setM` the
  // release height the setup shows, in metres.
  frame(f, events, setM) {
    const keys = this.constants.keyEvents;
    const phases = this.constants.phase;
    if (events.some(([id]) => id === keys.start)) {
      this.launch = {
        started: new Date(), startMs: f.time, setM, releaseM: NaN, releaseMs: NaN, topM: f.height,
        toReleaseS: NaN, minKmh: Infinity, maxKmh: -Infinity, blinkS: 0, lastOff: -Infinity,
        lastYellow: -Infinity, last: f.time, failure: null, failureMs: NaN, responseS: NaN,
        flownBy: "the page's pilot", done: false,
      };
    }
    const l = this.launch;
    if (!l || l.done) return;
    const dt = Math.max(0, f.time - l.last);
    l.last = f.time;
    l.topM = Math.max(l.topM, f.height);
    if (f.lamp === this.constants.lamp.off) l.lastOff = f.time;
    if (f.lamp === this.constants.lamp.yellow) l.lastYellow = f.time;
    const released = Number.isFinite(l.releaseMs);
    if (!released && f.time - l.lastOff < BLINK_WINDOW_MS && f.time - l.lastYellow < BLINK_WINDOW_MS) {
      l.blinkS += dt / 1000;
    }
    if (f.phase === phases.climb) {
      l.minKmh = Math.min(l.minKmh, f.speed);
      l.maxKmh = Math.max(l.maxKmh, f.speed);
    }
    if (!released && (f.phase === phases.freeFlight || f.phase === phases.landed)) {
      l.releaseMs = f.time;
      l.releaseM = f.height;
      l.toReleaseS = (f.time - l.startMs) / 1000;
    }
    if (released && (f.time - l.releaseMs >= AFTER_RELEASE_MS || f.phase === phases.landed)) {
      this.finish(l);
    }
  }

  // The launch flying now is dropped unsaid (the panel was put up anew).
  abandon() {
    this.launch = null;
  }

  // The visitor took the stick in this launch.
  flownByVisitor() {
    if (this.launch && !this.launch.done) this.launch.flownBy = "you";
  }

  // A launch failure came at `ms` (the figures' time), `what` saying which and where.
  failed(ms, what) {
    if (this.launch && !this.launch.done && !this.launch.failure) {
      this.launch.failure = what;
      this.launch.failureMs = ms;
    }
  }

  // The release came at `ms` and `heightM`: after a failure, the visitor's answer.
  responded(ms, heightM) {
    const l = this.launch;
    if (l && !l.done && l.failure && !Number.isFinite(l.responseS)) {
      l.responseS = (ms - l.failureMs) / 1000;
      l.answerM = heightM;
    }
  }

  finish(l) {
    l.done = true;
    if (!Number.isFinite(l.minKmh)) l.minKmh = l.maxKmh = NaN;
    this.launches.unshift(l);
    this.launches.length = Math.min(this.launches.length, KEPT);
    this.say(l);
    this.fillTable();
  }

  say(l) {
    const lines = [
      `Release at ${fixed(l.releaseM, 0)} m (set ${fixed(l.setM, 0)} m), ${fixed(l.toReleaseS, 1)} s after the start.`,
      `Top height ${fixed(l.topM, 0)} m.`,
      Number.isFinite(l.minKmh)
        ? `Airspeed in the climb from ${fixed(l.minKmh, 0)} to ${fixed(l.maxKmh, 0)} km/h.`
        : "The glider did not climb on the cable.",
      `The lamp blinked its warning for ${fixed(l.blinkS, 1)} s.`,
    ];
    if (l.failure) {
      lines.push(Number.isFinite(l.responseS)
        ? `${l.failure}: released ${fixed(l.responseS, 1)} s later, at ${fixed(l.answerM, 0)} m.`
        : `${l.failure}: no answer on the lever's lower half; the cable went at ${fixed(l.releaseM, 0)} m.`);
    }
    lines.push(`Flown by ${l.flownBy}.`);
    this.box.replaceChildren(...lines.map((text) => {
      const p = document.createElement("p");
      p.textContent = text;
      return p;
    }));
    this.box.hidden = false;
    document.getElementById("no-launch").hidden = true;
  }

  fillTable() {
    const head = document.createElement("tr");
    for (const [, title] of COLUMNS) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = title;
      head.appendChild(th);
    }
    const rows = this.launches.map((l) => {
      const tr = document.createElement("tr");
      for (const [, , value] of COLUMNS) {
        const td = document.createElement("td");
        td.textContent = value(l);
        tr.appendChild(td);
      }
      return tr;
    });
    this.table.replaceChildren(head, ...rows);
    this.table.hidden = false;
    this.save.hidden = false;
  }

  csv() {
    const quote = (text) => (/[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
    const lines = [COLUMNS.map(([name]) => name).join(",")];
    for (const l of this.launches) lines.push(COLUMNS.map(([, , value]) => quote(value(l))).join(","));
    return lines.join("\n") + "\n";
  }

  download() {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([this.csv()], { type: "text/csv" }));
    link.download = "launches.csv";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
}
