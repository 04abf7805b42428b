// Launch failures to practise: the choice ("Launch failure": none, or a kind low, in the
// middle or high in the climb, or at random), handed to the host with each new launch;
// when one comes, the page names what instructors teach for that kind at that height,
// in their order (docs/web.md gives the sources): the attitude at once, then the
// speed, then the decision, then the release. A weak link that parts from over-tension
// comes unplanned and is said so.

// Where the advice changes with the height of the failure, in metres above the field.
// Below about 100 ft (30 m) the danger is over-recovering into the ground: the teaching
// is to ease the back pressure, not to shove the stick forward. Up to 150 m a glider on a
// field as long as the cable lands ahead; above, the decision is whether it still can.
const VERY_LOW_M = 50;
const LAND_AHEAD_M = 150;

const LEADS = {
  cableBreak: (h) => `Cable break at ${h}!`,
  weakLink: (h) => `Weak link broke at ${h}!`,
  overTension: (h) => `The weak link parted from over-tension at ${h}!`,
  winchPower: (h) => `Winch power lost at ${h}: the pull is going.`,
  powerFade: (h) => `Power fade at ${h}: the winch still runs, but the pull fades and the speed falls.`,
};

// The steps for a failure of `key` at `heightM`, `approachKmh` the approach speed.
export function adviceSteps(key, heightM, approachKmh) {
  const approach = Number.isFinite(approachKmh) ? ` (${Math.round(approachKmh)} km/h)` : "";
  const release = "Release: two pulls on the lever's lower half.";
  if (heightM < VERY_LOW_M) {
    return [
      "Attitude: ease the back pressure to a flat, landing attitude; this low, do not shove the stick forward.",
      `Speed: keep the speed you have; do not let it fall below the approach speed${approach}.`,
      "Decision: land ahead, using the field in front of you; airbrakes with care this close to the ground.",
      release,
    ];
  }
  const attitude = key === "powerFade"
    ? "Attitude: recognise the falling speed and lower the nose now, to the recovery attitude, more nose-down than the approach attitude."
    : "Attitude: at once to the recovery attitude, more nose-down than the approach attitude.";
  return [
    attitude,
    `Speed: wait until the approach speed${approach} is back before anything else.`,
    heightM < LAND_AHEAD_M
      ? "Decision: land ahead, with the airbrakes as you need them."
      : "Decision: land ahead if the field ahead is long enough (airbrakes as needed); if not, fly a shortened circuit.",
    release,
  ];
}

export class FailureChoice {
  // `list`: the host's kinds and bands ({kinds: [{id, key, name}], bands: [{id, name}]});
  // `heights` writes a height in the page's unit; `approachKmh` the approach speed.
  constructor(select, advice, list, heights, approachKmh) {
    this.select = select;
    this.advice = advice;
    this.list = list || { kinds: [], bands: [] };
    this.heights = heights;
    this.approachKmh = approachKmh;
    this.seed = 0;
    this.came = false;
    this.planned = 0;
    for (const kind of this.list.kinds) {
      const group = document.createElement("optgroup");
      group.label = kind.name;
      for (const band of this.list.bands) {
        const option = document.createElement("option");
        option.value = `${kind.id}:${band.id}`;
        option.textContent = `${kind.name}, ${band.name}`;
        group.appendChild(option);
      }
      select.appendChild(group);
    }
    select.disabled = this.list.kinds.length === 0;
  }

  // The host's arguments for the next launch: kind, band and a seed for a random height.
  plan() {
    this.came = false;
    this.advice.replaceChildren();
    this.advice.hidden = true;
    this.seed = Math.floor(Math.random() * 0x7fffffff);
    if (this.select.value === "none") {
      this.planned = 0;
      return [0, 0, 0];
    }
    const [kind, band] = this.select.value.split(":").map(Number);
    this.planned = kind;
    return [kind, band, this.seed];
  }

  // The figures of a frame: the failure when it has just come ({ms, key, said, heightM}),
  // its advice then shown.
  follow(f) {
    if (this.came || !(f.failureKind > 0)) return null;
    this.came = true;
    const kind = this.list.kinds.find((k) => k.id === f.failureKind);
    // A failure that was not the one planned is the weak link giving way to the pull.
    const key = kind && kind.id !== this.planned && kind.key === "weakLink" ? "overTension" : kind ? kind.key : "cableBreak";
    const heightM = f.failureHeight;
    const lead = LEADS[key](this.heights.text(heightM));
    const title = document.createElement("p");
    title.className = "lead";
    title.textContent = lead;
    const steps = document.createElement("ol");
    const advice = adviceSteps(key, heightM, this.approachKmh);
    steps.replaceChildren(...advice.map((text) => {
      const item = document.createElement("li");
      item.textContent = text;
      return item;
    }));
    this.advice.replaceChildren(title, steps);
    this.advice.hidden = false;
    return { ms: f.time, key, heightM, said: lead.replace(/[!:].*$/, ""), lead, firstStep: advice[0] };
  }

  answered() {
    if (!this.came || this.advice.querySelector(".released")) return;
    const done = document.createElement("p");
    done.className = "released";
    done.textContent = "Released.";
    this.advice.appendChild(done);
  }
}
