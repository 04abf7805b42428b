// What happened in each launch: followed frame by frame from the host's figures and key
// events, said in #debrief once the glider is off the cable and flying on (or, after a
// launch failure, a stall or a landing, once it is at rest), and kept with the visit's
// other launches in a small table that can be saved as CSV. After a failure it measures
// what instructors assess: how soon the nose went down, the lowest airspeed against the
// stall and approach speeds, how long until the approach speed was back, any stall, the
// release, and where the glider came to rest against the field's end.
import { prepareTimeOfDay, timeOfDay } from "./upkeep.js";

const AFTER_RELEASE_MS = 4000;  // the glider still zooms up a little after the release
const BLINK_WINDOW_MS = 800;    // the warning blink turns the lamp off and on faster
const KEPT = 10;
// The climb's speeds count from the full climb on (the model's path is 26° then): the
// hold-off and the rotation, where the glider is still gathering speed, are not the
// climb's lowest speed.
const FULL_CLIMB_PITCH_DEG = 25;
// With the pitch from the fuselage's datum a steady glide at the approach speed reads
// about level: the nose is down once it is at or below the horizon.
const NOSE_DOWN_PITCH_DEG = 0;

// The heights' columns are in the page's unit: "set (ft)", setFt in the CSV with feet.
const HEIGHT_COLUMNS = new Set(["setM", "releaseM", "topM"]);
// The columns a phone shows; the rest come with "Show every column".
const PHONE_COLUMNS = new Set(["when", "releaseM", "failure", "responseS", "flownBy"]);
// The CSV's own form of a column where the table's is for the eye: the start's date and
// time in ISO 8601, with the visitor's offset from UTC.
const CSV_VALUES = { when: (l) => isoLocal(l.started) };
/** @type {[string, string, (launch: any, heights: any) => string][]} */
const COLUMNS = [
  ["when", "started", (l) => timeOfDay(l.started)],
  ["setM", "set", (l, h) => fixed(h.value(l.setM), 0)],
  ["releaseM", "release", (l, h) => fixed(h.value(l.releaseM), 0)],
  ["topM", "top", (l, h) => fixed(h.value(l.topM), 0)],
  ["toReleaseS", "to release (s)", (l) => fixed(l.toReleaseS, 1)],
  ["minKmh", "lowest climb speed (km/h)", (l) => fixed(l.minKmh, 0)],
  ["maxKmh", "highest climb speed (km/h)", (l) => fixed(l.maxKmh, 0)],
  ["blinkS", "warning blink (s)", (l) => fixed(l.blinkS, 1)],
  ["failure", "failure", (l) => l.failure || "none"],
  ["noseDownS", "nose down (s)", (l) => fixed(l.noseDownS, 1)],
  ["lowestKmh", "lowest after failure (km/h)", (l) => fixed(l.lowestKmh, 0)],
  ["regainedS", "approach speed back (s)", (l) => fixed(l.regainedS, 1)],
  ["responseS", "response (s)", (l) => fixed(l.responseS, 1)],
  ["stall", "stall", (l, h) => (l.stall ? `${h.text(l.stall.heightM)}, ${fixed(l.stall.speedKmh, 0)} km/h` : "")],
  ["restM", "at rest (m from the start)", (l) => fixed(l.restM, 0)],
  ["flownBy", "flown by", (l) => l.flownBy],
];

function fixed(value, digits) {
  return Number.isFinite(value) ? value.toFixed(digits) : "";
}

function isoLocal(date) {
  const two = (n) => String(Math.abs(n)).padStart(2, "0");
  const offset = -date.getTimezoneOffset();
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}T` +
    `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}` +
    `${offset >= 0 ? "+" : "-"}${two(Math.trunc(offset / 60))}:${two(offset % 60)}`;
}

function seconds(ms) {
  return (ms / 1000).toFixed(1);
}

export class Debrief {
  // `heights` writes heights in the page's unit; `teaching`: the stall and approach
  // speeds the host hands over ({stallKmh, approachKmh}).
  constructor(box, table, save, constants, heights) {
    this.box = box;
    this.table = table;
    this.save = save;
    this.constants = constants;
    this.teaching = constants.teaching || {};
    this.heights = heights;
    this.launch = null;
    this.launches = [];
    this.toSay = null;
    this.all = document.getElementById("all-columns");
    save.addEventListener("click", () => this.download());
    this.all.addEventListener("click", () => {
      const all = table.classList.toggle("all");
      this.all.setAttribute("aria-pressed", String(all));
      this.all.textContent = all ? "Show fewer columns" : "Show every column";
    });
    prepareTimeOfDay();
  }

  // One frame: `f` the figures, `started` whether the module's start burst came in it,
  // `atRest` whether the glider is on the ground and stopped. The debrief's first line
  // when it was said in this frame.
  frame(f, started, atRest) {
    // A finished launch's table row came on the frame before: its lines now, so that each
    // frame lays out half of what the debrief adds to the page (together they made a
    // slowed machine's frame a long task).
    if (this.toSay) {
      const said = this.say(this.toSay);
      this.toSay = null;
      return said[0];
    }
    const phases = this.constants.phase;
    if (started) {
      this.launch = {
        started: new Date(), startMs: f.time, setM: f.setHeight, releaseM: NaN, releaseMs: NaN,
        topM: f.height, toReleaseS: NaN, fullClimb: false, minKmh: Infinity, maxKmh: -Infinity,
        blinkS: 0, lastOff: -Infinity, lastYellow: -Infinity, last: f.time, failure: null,
        failureKey: null, failureMs: NaN, failureM: NaN, noseDownS: NaN, lowestKmh: Infinity,
        belowApproach: false, regainedS: NaN, recovered: false, responseS: NaN, answerM: NaN,
        stall: null, restM: NaN, flownBy: "the page's pilot", done: false,
      };
    }
    const l = this.launch;
    if (!l || l.done) return null;
    if (!Number.isFinite(l.setM)) l.setM = f.setHeight;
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
      l.fullClimb ||= f.pitch >= FULL_CLIMB_PITCH_DEG;
      if (l.fullClimb) {
        l.minKmh = Math.min(l.minKmh, f.speed);
        l.maxKmh = Math.max(l.maxKmh, f.speed);
      }
    }
    if (!released && (f.phase === phases.freeFlight || f.phase === phases.landed)) {
      l.releaseMs = f.time;
      l.releaseM = f.height;
      l.toReleaseS = (f.time - l.startMs) / 1000;
    }
    if (l.failure) this.recovery(l, f);
    if (!l.stall && Number.isFinite(f.stallTime)) {
      l.stall = {
        heightM: f.stallHeight, speedKmh: f.stallSpeed, ms: f.time,
        where: l.failure ? "after the launch failure"
          : Number.isFinite(l.releaseMs) ? "after the release"
          : l.fullClimb ? "in the climb on the cable" : "in the rotation on the cable",
      };
    }
    if (atRest && Number.isFinite(l.releaseMs)) l.restM = f.x;
    // A failed launch, a stall or a landing is told once the glider is at rest; a launch
    // that went to its height, once the glider has flown on from the release.
    const toRest = l.failure || l.stall || f.phase === phases.landed;
    if (Number.isFinite(l.releaseMs) && (toRest ? atRest : f.time - l.releaseMs >= AFTER_RELEASE_MS)) {
      return this.finish(l, f);
    }
    return null;
  }

  // From the failure on: the nose going down, the lowest airspeed in the air, the
  // approach speed coming back.
  recovery(l, f) {
    const since = f.time - l.failureMs;
    if (!Number.isFinite(l.noseDownS) && f.pitch <= NOSE_DOWN_PITCH_DEG) l.noseDownS = since / 1000;
    const airborne = f.phase === this.constants.phase.climb || f.phase === this.constants.phase.freeFlight;
    if (l.recovered || !airborne) return;
    l.lowestKmh = Math.min(l.lowestKmh, f.speed);
    const approach = this.teaching.approachKmh;
    if (f.speed < approach) l.belowApproach = true;
    else if (l.belowApproach) {
      l.regainedS = since / 1000;
      l.recovered = true;
    }
  }

  // The launch flying now is dropped unsaid (the panel was put up anew).
  abandon() {
    this.launch = null;
    this.toSay = null;
  }

  // The visitor took the stick in this launch.
  flownByVisitor() {
    if (this.launch && !this.launch.done) this.launch.flownBy = "you";
  }

  // A launch failure came ({ms, key, said, heightM} from FailureChoice.follow).
  failed(failure) {
    const l = this.launch;
    if (l && !l.done && !l.failure) {
      l.failure = failure.said;
      l.failureKey = failure.key;
      l.failureMs = failure.ms;
      l.failureM = failure.heightM;
    }
  }

  // The visitor pressed the lever's lower half at `ms` and `heightM`: after a failure,
  // the answer, credited however late it comes while the launch is followed.
  responded(ms, heightM) {
    const l = this.launch;
    if (l && !l.done && l.failure && !Number.isFinite(l.responseS)) {
      l.responseS = (ms - l.failureMs) / 1000;
      l.answerM = heightM;
    }
  }

  finish(l, f) {
    l.done = true;
    if (!Number.isFinite(l.minKmh)) l.minKmh = l.maxKmh = NaN;
    if (!Number.isFinite(l.lowestKmh)) l.lowestKmh = NaN;
    l.fieldEndM = f.fieldEnd;
    this.launches.unshift(l);
    this.launches.length = Math.min(this.launches.length, KEPT);
    this.fillTable();
    this.toSay = l;
    return null;
  }

  // What the debrief says of launch `l`, a sentence a line.
  lines(l) {
    const h = (m) => this.heights.text(m);
    const { stallKmh, approachKmh } = this.teaching;
    const broke = l.failure && (l.failureKey === "cableBreak" || l.failureKey === "weakLink" ||
      l.failureKey === "overTension") && l.releaseMs - l.failureMs < 100;
    const lines = [broke
      ? `${l.failure} (set ${h(l.setM)}), ${fixed(l.toReleaseS, 1)} s after the start.`
      : `Release at ${h(l.releaseM)} (set ${h(l.setM)}), ${fixed(l.toReleaseS, 1)} s after the start.`];
    if (l.failure && !broke) lines.push(`${l.failure}, ${seconds(l.failureMs - l.startMs)} s after the start.`);
    lines.push(`Top height ${h(l.topM)}.`);
    lines.push(Number.isFinite(l.minKmh)
      ? `Airspeed in the full climb from ${fixed(l.minKmh, 0)} to ${fixed(l.maxKmh, 0)} km/h.`
      : "The glider did not reach the full climb on the cable.");
    lines.push(`The lamp blinked its warning for ${fixed(l.blinkS, 1)} s.`);
    if (l.failure) {
      lines.push(Number.isFinite(l.noseDownS)
        ? `Nose down to the horizon ${fixed(l.noseDownS, 1)} s after the failure.`
        : "The nose never came down to the horizon after the failure.");
      if (Number.isFinite(l.lowestKmh)) {
        const against = l.lowestKmh < stallKmh ? `below the stall speed (${Math.round(stallKmh)} km/h)`
          : l.lowestKmh < approachKmh ? `above the stall speed (${Math.round(stallKmh)} km/h) but below the approach speed (${Math.round(approachKmh)} km/h)`
          : `at or above the approach speed (${Math.round(approachKmh)} km/h)`;
        lines.push(`Lowest airspeed after the failure ${fixed(l.lowestKmh, 0)} km/h, ${against}.`);
      }
      lines.push(Number.isFinite(l.regainedS)
        ? `The approach speed was back ${fixed(l.regainedS, 1)} s after the failure.`
        : l.belowApproach ? "The approach speed never came back before the landing."
        : "The airspeed never fell below the approach speed.");
      lines.push(Number.isFinite(l.responseS)
        ? `Released ${fixed(l.responseS, 1)} s after the failure, at ${h(l.answerM)}.`
        : "No release on the lever's lower half after the failure.");
    }
    if (l.stall) {
      lines.push(`Stalled ${l.stall.where} at ${h(l.stall.heightM)} and ${fixed(l.stall.speedKmh, 0)} km/h, ` +
        `${seconds(l.stall.ms - l.startMs)} s after the start. A stall at that height carries the risk of a ` +
        "wing drop or a spin, which this model does not show.");
    }
    if (Number.isFinite(l.restM)) {
      const end = l.fieldEndM;
      lines.push(!Number.isFinite(end) ? `At rest ${fixed(l.restM, 0)} m from the start.`
        : l.restM <= end ? `At rest ${fixed(l.restM, 0)} m from the start, within the field (its end at ${fixed(end, 0)} m).`
        : `At rest ${fixed(l.restM, 0)} m from the start, ${fixed(l.restM - end, 0)} m beyond the field's end.`);
    }
    lines.push(`Flown by ${l.flownBy}.`);
    return lines;
  }

  say(l) {
    const lines = this.lines(l);
    this.box.replaceChildren(...lines.map((text) => {
      const p = document.createElement("p");
      p.textContent = text;
      return p;
    }));
    this.box.hidden = false;
    document.getElementById("no-launch").hidden = true;
    return lines;
  }

  fillTable() {
    const head = document.createElement("tr");
    for (const [name, title] of COLUMNS) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = HEIGHT_COLUMNS.has(name) ? `${title} (${this.heights.unit})` : title;
      if (!PHONE_COLUMNS.has(name)) th.className = "more";
      head.appendChild(th);
    }
    const rows = this.launches.map((l) => {
      const tr = document.createElement("tr");
      for (const [name, , value] of COLUMNS) {
        const td = document.createElement("td");
        td.textContent = value(l, this.heights);
        if (!PHONE_COLUMNS.has(name)) td.className = "more";
        tr.appendChild(td);
      }
      return tr;
    });
    this.table.replaceChildren(head, ...rows);
    this.table.parentElement.hidden = false;
    this.save.hidden = false;
    this.all.hidden = false;
  }

  csv() {
    const quote = (text) => (/[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
    const unit = this.heights.metres ? "M" : "Ft";
    const lines = [COLUMNS.map(([name]) => (HEIGHT_COLUMNS.has(name) ? name.replace(/M$/, unit) : name)).join(",")];
    for (const l of this.launches) {
      lines.push(COLUMNS.map(([name, , value]) => quote((CSV_VALUES[name] || value)(l, this.heights))).join(","));
    }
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
